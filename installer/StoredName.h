// Checks of the names stored in a payload before they become paths.
//
// An entry name is joined to a folder of the target machine, so it must stay
// below that folder and name an ordinary file there: no parent or rooted
// components, no drive, no alternate data stream, no device. The builder
// refuses such names when it writes a payload and the engine refuses them
// again before it writes the first file, since a payload may come from
// anywhere. Explicit destinations are the publisher's own choice of place;
// they get the lighter check of characters and device names only.
//
// Both checks take narrow text: ANSI text, or marked text ("|" + UTF-8).
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// Why a name was refused. The numbers are stable: the builder prints them
/// with the text and tests refer to them.
enum class StoredNameFault : uint8_t {
  kNone = 0,
  kEmpty = 1,               ///< no characters at all
  kParentComponent = 2,     ///< a ".." component
  kRooted = 3,              ///< begins with "\" or "/"
  kDrive = 4,               ///< begins with a drive ("C:\...", "C:x")
  kUnc = 5,                 ///< begins with "\\" (UNC or device path)
  kReservedCharacter = 6,   ///< one of < > : " | ? *
  kControlCharacter = 7,    ///< a character below U+0020
  kDeviceName = 8,          ///< CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension
  kTrailingDotOrSpace = 9,  ///< a component ends with "." or " " (also "." itself)
  kComponentTooLong = 10,   ///< a component over 255 characters
  kEmptyComponent = 11,     ///< two separators in a row, or a trailing separator
};

/// The longest component the file systems accept, in UTF-16 units.
constexpr int32_t kMaxComponentLength = 255;

/// Checks an entry name that is joined below a folder. "\" and "/" both
/// separate components.
StoredNameFault CheckStoredName(const char* name, int32_t length = lk::kToEnd);
inline StoredNameFault CheckStoredName(const lk::String& name) {
  return CheckStoredName(name.c_str(), name.Length());
}

/// The lighter check of an explicit destination: reserved and control
/// characters (":" only as the drive colon after a leading letter) and device
/// names as components. Relative, rooted and drive forms stay allowed.
StoredNameFault CheckDestinationName(const char* text, int32_t length = lk::kToEnd);
inline StoredNameFault CheckDestinationName(const lk::String& text) {
  return CheckDestinationName(text.c_str(), text.Length());
}

/// A short English text for the fault, e.g. "contains a \"..\" component".
const char* StoredNameFaultText(StoredNameFault fault);

/// True when one component (without separators) is a reserved device name:
/// the part before the first "." (trailing spaces ignored) compared without
/// regard to ASCII case.
bool IsDeviceName(const char* component, int32_t length);

}  // namespace sea
