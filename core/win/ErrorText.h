// Texts of system error codes, for messages and log lines.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk::win {

/// The system's message for an error code (neutral language, inserts
/// ignored) without trailing white space; 0 gives an empty text, 1124
/// "Unknown" and 86 "Incorrect password.".
String SystemErrorText(uint32_t code);

/// SystemErrorText of the calling thread's last error; the last error is
/// left as it was.
String LastErrorText();

}  // namespace lk::win
