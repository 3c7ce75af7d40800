// The password page of a protected installer.
#pragma once

namespace sea::win {

/// Asks for the password until the entry matches the configuration's
/// salted hash record; a wrong entry waits 500 ms, shows message 102 and
/// clears the field. Returns false when the user cancelled.
bool RunPasswordPage();

}  // namespace sea::win
