// Sends the crash form: an "https" address through the system's internet
// functions, so that the report travels encrypted; a plain "http" address
// through the engine's own client, as one request. The outcome is not
// reported to the user.
#pragma once

#include "core/String.h"
#include "installer/CrashReport.h"

namespace sea::win {

/// The limit of the submission, in milliseconds.
constexpr uint32_t kCrashSubmitTimeLimitMs = 10000;

/// Posts the fields "from", "body", "subject" and "headers" to `address`;
/// true when a response arrived.
bool SubmitCrashForm(const lk::String& address, const CrashForm& form);

}  // namespace sea::win
