// The Windows Firewall entry that lets the installer's own notification
// request out: the running executable added to the authorised applications
// of the current profile before the request, removed again at the exit.
#pragma once

#include "core/String.h"

namespace sea::win {

/// The entry's name in the firewall's list.
constexpr char kNotificationFirewallName[] = "Brisolt Setup Installer";

/// Adds `program` (a full path) under `name`; false when the firewall's
/// interfaces are missing or refuse (nothing to undo then). Runs inside a
/// fault guard, as every call into the firewall does.
bool AddAuthorizedApplication(const lk::String& program, const char* name);

/// Removes the entry of `program`; false when that fails.
bool RemoveAuthorizedApplication(const lk::String& program);

}  // namespace sea::win
