// Firewall exceptions: ports opened and programs allowed through the
// Windows Firewall's COM interfaces (the INetFwMgr family) from the
// configuration's firewall rows, and removed again by the uninstaller.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea::win {

/// Connects to the firewall once per run: the manager, its local policy and
/// the current profile. Returns a code of FirewallCode (0 when connected).
int ConnectFirewall();

/// Releases the connection.
void DisconnectFirewall();

/// Opens a port for one protocol (6 TCP, 17 UDP) under a name; 0 also when
/// it is open already.
int OpenFirewallPort(uint32_t port, int32_t protocol, const lk::String& name);

/// Authorises a program under a name; 0 also when it is authorised already.
int AllowFirewallProgram(const lk::String& path, const lk::String& name);

/// Closes a port opened for one protocol; 0 when done.
int CloseFirewallPort(uint32_t port, int32_t protocol);

/// Removes a program's authorisation; 0 when done.
int RemoveFirewallProgram(const lk::String& path);

/// Adds the exceptions of a firewall text, logs each outcome and keeps the
/// rows to remove at uninstallation in the firewall rows. A row that does
/// not have four fields stops the installer as a corrupt payload (90).
/// Program paths are expanded and taken from `installFolder` when relative.
void AddFirewallExceptions(const lk::String& firewallText, const lk::String& installFolder);

/// Removes the exceptions of the kept firewall rows (the uninstaller's
/// step); failures are ignored.
void RemoveFirewallExceptions(const lk::String& firewallRows, const lk::String& installFolder);

}  // namespace sea::win
