// The notification request: after a successful uninstallation, or for the
// outcome of an installation, the product's address is requested once in
// the background. The system's internet functions try first (no user
// interface, no cache); when they fail and the address is an http one, the
// engine's own client tries once more. The result is ignored. The orderly
// exit waits for the request.
//
// Addresses come only from the publisher's project; with none configured
// nothing is ever requested. The installation sequence starts the outcome's
// request after the post-installation batch; the uninstall path starts the
// uninstall entry's NotifyURL (with its DisplayVersion) once the uninstaller
// reports success, before the self-removal is prepared.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea::win {

/// The limit of each attempt, in milliseconds.
constexpr uint32_t kNotificationTimeLimitMs = 10000;

/// Starts the request of `address` with every "%version%" replaced by
/// `version`: prepares the internet functions, adds the running executable
/// to the firewall's authorised applications (removed again at the exit
/// when that worked), and starts the background thread. Does nothing for an
/// empty address or when a notification already started in this process.
/// Registers its two exit steps with ExitInstaller.
void StartNotification(const lk::String& address, const lk::String& version);

/// Waits for the request to end and releases its thread (an exit step).
void JoinNotification();

/// Removes the firewall entry when the start added one (an exit step).
void RemoveNotificationFirewallEntry();

/// The two ways to request an address; replaceable so tests can make the
/// first one fail. Each returns true when a response arrived.
struct NotificationTransports {
  bool (*System)(const lk::String& address, uint32_t timeLimitMs);
  bool (*Own)(const lk::String& address, uint32_t timeLimitMs);
};
NotificationTransports& NotificationTransportsForTesting();

/// Forgets a finished notification so that another may start (tests).
void ResetNotificationForTesting();

}  // namespace sea::win
