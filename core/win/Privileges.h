// Token privileges, the administrator test, access grants, shutting Windows
// down, and the process-wide COM security.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// Enables or disables one privilege of the process token by name
/// ("SeShutdownPrivilege", ...).
bool EnablePrivilege(const char* name, bool enable);

/// True when the calling thread (or the process) is a member of the
/// built-in Administrators group, found by an access check against a
/// descriptor that admits only that group; defaultResult when a step fails.
bool IsUserAdmin(bool defaultResult);

/// Gives Everyone read, write, execute and delete access (inherited by new
/// files and sub-folders) to a folder, after taking ownership of it; the
/// rights to change the access list or the owner stay with the owner.
/// Returns 0 or the first system error; 3 (path not found) when the folder
/// does not exist.
uint32_t GrantEveryoneFullAccessToFolder(const String& path);
/// The same for a file; 2 (file not found) when the file does not exist.
uint32_t GrantEveryoneFullAccessToFile(const String& path);
/// Both entry points in one: isFolder selects the check.
uint32_t GrantEveryoneFullAccess(const String& path, bool isFolder);
/// The access list the grants write: the entries of current (null: none)
/// with Everyone's inheritable read, write, execute and delete entry after
/// the explicit entries and before the inherited ones; an earlier such
/// entry for Everyone is replaced. Returns 0 or the system error.
uint32_t MergeEveryoneGrant(const ACL* current, std::vector<uint8_t>& merged);

/// Shutdown kinds.
constexpr int kShutdownPowerDown = 0;
constexpr int kShutdownPowerOff = 1;
constexpr int kShutdownRestart = 2;
constexpr int kShutdownLogOff = 3;
constexpr int kShutdownSuspend = 4;
constexpr int kShutdownHibernate = 5;
constexpr int kShutdownRestartApps = 6;
/// Shutdown options.
constexpr uint32_t kShutdownForce = 0x1;
constexpr uint32_t kShutdownNoWakeEvents = 0x2;

/// The system request flags (EWX_*) of a kind, or -1 for kinds that are not
/// an ExitWindowsEx request. restartAppsSupported selects kind 6's flags.
int32_t ShutdownRequestFlags(int kind, uint32_t options, bool restartAppsSupported);

/// Shuts down, restarts, logs off, suspends or hibernates Windows.
bool Shutdown(int kind, uint32_t options, uint32_t reason);

/// The system calls behind Shutdown. Tests replace them, since a real
/// request would end the session of the machine running the tests.
using ExitWindowsFn = BOOL(WINAPI*)(UINT flags, DWORD reason);
using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN hibernate, BOOLEAN force, BOOLEAN disableWakeEvents);
/// Replaces the calls; null restores the system's own. A replaced suspend
/// call is used instead of the one in powrprof.dll.
void SetShutdownFunctionsForTesting(ExitWindowsFn exitWindows, SetSuspendStateFn setSuspendState);

/// Sets the process-wide COM security (packet privacy, identify level)
/// with a descriptor that admits Administrators, Local Service, Network
/// Service, the caller itself and Local System. On failure *reason (when
/// given) receives the reason, which also goes to the core log sink. After a
/// success later calls return true at once (the system allows one call per
/// process).
bool InitComSecurity(String* reason = nullptr);

/// InitComSecurity without logging: the reason only.
bool InitComSecurityQuiet(String& reason);

}  // namespace lk::win
