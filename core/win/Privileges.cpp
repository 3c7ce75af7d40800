/*
 * Handles process privileges, the administrator test, access lists on files, shutdown requests and
 * the security settings of COM. Granting access takes ownership of the object, reads its access
 * list, merges the Everyone entry into a new list and writes that back. Shutdown requests enable
 * the needed privilege around the system call and preserve that call's last error. The state
 * shared between calls is the pair of replaceable shutdown functions, the cached suspend function
 * and the COM security data with its done flag.
 */
#include "core/win/Privileges.h"

#include <vector>

#include "core/LogSink.h"
#include "core/MarkedText.h"
#include "core/win/ErrorText.h"
#include "core/win/OsInfo.h"

namespace lk::win {

namespace {

// Null means that Shutdown uses the system's own function; the same holds for the suspend pointer.
ExitWindowsFn g_exitWindows = nullptr;
SetSuspendStateFn g_setSuspendState = nullptr;

// A SID in local storage, so nothing needs freeing.
struct Sid {
  // Large enough for any SID, which lets the size passed to CreateWellKnownSid be fixed.
  BYTE bytes[SECURITY_MAX_SID_SIZE];
  PSID Get() { return bytes; }
};

bool MakeWellKnownSid(WELL_KNOWN_SID_TYPE type, Sid& sid) {
  DWORD size = sizeof(sid.bytes);
  return ::CreateWellKnownSid(type, nullptr, sid.Get(), &size) != FALSE;
}

// ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, so that is subtracted. For
// Everyone, whose SID has 12 bytes, this gives 12 - 4 + 12 = 20.
DWORD AceSize(PSID sid) { return sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid); }

DWORD Attributes(const String& path) {
  return IsMarkedText(path) ? ::GetFileAttributesW(MarkedToWide(path).WideW()) : ::GetFileAttributesA(path.c_str());
}

// The process's own user, from its token.
bool ProcessUser(std::vector<BYTE>& buffer, PSID* sid) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  ScopedHandle token(raw);
  DWORD needed = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed);
  // The first call is expected to fail and only reports the size. The SID handed out below points
  // into the buffer, so the caller must keep the buffer as long as it uses the SID.
  if (needed == 0) return false;
  buffer.resize(needed);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed)) return false;
  *sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  return true;
}

// Makes the process's user the owner, so that it may rewrite the access
// list even where it has no right to it yet. Failures are left to the next
// steps to report.
void TakeOwnership(const String& wide) {
  // The first privilege permits taking an object without having rights to it, and the second
  // permits writing an owner. If the token lacks them, the steps still run with the rights the
  // user has.
  EnablePrivilege("SeTakeOwnershipPrivilege", true);
  EnablePrivilege("SeRestorePrivilege", true);
  std::vector<BYTE> userBuffer;
  PSID user = nullptr;
  SECURITY_DESCRIPTOR descriptor;
  if (ProcessUser(userBuffer, &user) && ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      ::SetSecurityDescriptorOwner(&descriptor, user, FALSE)) {
    ::SetFileSecurityW(wide.WideW(), OWNER_SECURITY_INFORMATION, &descriptor);
  }
  EnablePrivilege("SeTakeOwnershipPrivilege", false);
  EnablePrivilege("SeRestorePrivilege", false);
}

constexpr BYTE kInheritFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
// What everybody gets: read, write, execute and delete ("Modify"). Not full
// control: the rights to rewrite the access list and to take ownership would
// let any user lock the administrators out of the installed product or
// hand it to himself.
constexpr DWORD kEveryoneRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// The flags must match exactly: 0x3 is a direct grant, while 0x13 is one inherited from a parent
// and does not match. The rights are not compared, so a wider or narrower grant matches as well.
bool IsEveryoneGrant(const ACE_HEADER* header, PSID everyone) {
  if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || header->AceFlags != kInheritFlags) return false;
  const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
  return ::EqualSid(const_cast<DWORD*>(&ace->SidStart), everyone) != FALSE;
}

uint32_t GrantEveryone(const String& path) {
  const String wide = MarkedToWide(path);
  // Has to come first, because an owner may read and rewrite the access list even when no entry
  // allows it.
  TakeOwnership(wide);

  DWORD needed = 0;
  ::GetFileSecurityW(wide.WideW(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  // A size of zero means that the query really failed, not just that the buffer was too small.
  if (needed == 0) return ::GetLastError();
  std::vector<BYTE> current(needed);
  if (!::GetFileSecurityW(wide.WideW(), DACL_SECURITY_INFORMATION, current.data(), needed, &needed)) {
    return ::GetLastError();
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL old = nullptr;
  if (!::GetSecurityDescriptorDacl(current.data(), &present, &old, &defaulted)) return ::GetLastError();
  // The pointer is meaningful only when a list is present. A null one makes the merge start from
  // an empty list.
  if (!present) old = nullptr;

  std::vector<uint8_t> merged;
  if (const uint32_t error = MergeEveryoneGrant(old, merged)) return error;
  // This points into merged, which therefore has to stay alive and unresized until
  // SetFileSecurityW has returned.
  PACL acl = reinterpret_cast<PACL>(merged.data());

  SECURITY_DESCRIPTOR descriptor;
  if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !::SetFileSecurityW(wide.WideW(), DACL_SECURITY_INFORMATION, &descriptor)) {
    return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

SetSuspendStateFn SystemSetSuspendState() {
  // Looked up once per process. A failure is remembered too, so later calls get null without
  // another load.
  static const SetSuspendStateFn function = [] {
    HMODULE power = LoadSystemLibrary("powrprof.dll");
    return power ? reinterpret_cast<SetSuspendStateFn>(reinterpret_cast<void*>(::GetProcAddress(power, "SetSuspendState")))
                 : nullptr;
  }();
  return function;
}

// The COM security descriptor must outlive the call that installs it.
struct ComSecurity {
  Sid sids[5];
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR descriptor;
};

// Set only after the last step of InitComSecurityQuiet succeeds, so a failed attempt can be
// repeated.
bool g_comSecurityDone = false;

}  // namespace

// Can only switch a privilege that the token already holds; it cannot add one. It overwrites the
// thread's last error, so callers that need an earlier error must save it.
bool EnablePrivilege(const char* name, bool enable) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  ScopedHandle token(raw);
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  if (!::LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr)) return false;
  // Success with ERROR_NOT_ALL_ASSIGNED means the token lacks the privilege.
  return ::GetLastError() == ERROR_SUCCESS;
}

// Builds a descriptor that admits only Administrators and lets the system check the caller against
// it. A group that is present in the token but marked deny-only, as in a UAC-filtered token,
// therefore does not count. If a step fails, the answer is defaultResult.
bool IsUserAdmin(bool defaultResult) {
  HANDLE raw = nullptr;
  if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &raw)) {
    // ERROR_NO_TOKEN means that the thread is not impersonating anyone, so the process token
    // speaks for it. Another error leaves the question open.
    if (::GetLastError() != ERROR_NO_TOKEN ||
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw)) {
      return defaultResult;
    }
  }
  ScopedHandle token(raw);
  HANDLE rawImpersonation = nullptr;
  // AccessCheck accepts only an impersonation token, and a process token is a primary one.
  if (!::DuplicateToken(token.Get(), SecurityImpersonation, &rawImpersonation)) return defaultResult;
  ScopedHandle impersonation(rawImpersonation);

  Sid admins;
  if (!MakeWellKnownSid(WinBuiltinAdministratorsSid, admins)) return defaultResult;
  std::vector<BYTE> aclBuffer(sizeof(ACL) + AceSize(admins.Get()));
  PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
  SECURITY_DESCRIPTOR descriptor;
  // The entry grants bits 1 and 2, and the check below asks for bit 1. Owner and group are set
  // because AccessCheck rejects a descriptor without them.
  if (!::InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION2) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION2, 3, admins.Get()) ||
      !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorOwner(&descriptor, admins.Get(), FALSE) ||
      !::SetSecurityDescriptorGroup(&descriptor, admins.Get(), FALSE) || !::IsValidSecurityDescriptor(&descriptor)) {
    return defaultResult;
  }
  // Read, write, execute and all, with 11 = 1 + 2 + 8. The requested mask holds no generic right,
  // so nothing in it is actually mapped.
  GENERIC_MAPPING mapping = {1, 2, 8, 11};
  BYTE privilegeSet[20];
  DWORD privilegeSetLength = sizeof(privilegeSet);
  DWORD granted = 0;
  BOOL status = FALSE;
  if (!::AccessCheck(&descriptor, impersonation.Get(), 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privilegeSet),
                     &privilegeSetLength, &granted, &status)) {
    return defaultResult;
  }
  return status != FALSE;
}

// Builds a new list in merged and leaves the current one unchanged. A null current list gives a
// list holding only the grant. After an error the contents of merged must not be used.
uint32_t MergeEveryoneGrant(const ACL* current, std::vector<uint8_t>& merged) {
  PACL old = const_cast<PACL>(current);
  Sid everyone;
  if (!MakeWellKnownSid(WinWorldSid, everyone)) return ::GetLastError();
  ACL_SIZE_INFORMATION sizes = {};
  if (old != nullptr && !::GetAclInformation(old, &sizes, sizeof(sizes), AclSizeInformation)) return ::GetLastError();
  // Counts the bytes in use, not the allocated size. With no list it is 8 for the header, so the
  // new buffer has 8 + 20 = 28 bytes; an old list with 48 bytes in use leads to 68.
  const DWORD oldBytes = old != nullptr ? sizes.AclBytesInUse : sizeof(ACL);
  merged.assign(oldBytes + AceSize(everyone.Get()), 0);
  PACL acl = reinterpret_cast<PACL>(merged.data());
  if (!::InitializeAcl(acl, static_cast<DWORD>(merged.size()), ACL_REVISION)) return ::GetLastError();

  // The grant goes after the object's own entries and before the inherited
  // ones, which keeps the canonical order (explicit entries first). An
  // earlier grant to Everyone with the same inheritance (such as a full
  // access one of an older installation) is replaced by it.
  bool added = false;
  for (DWORD i = 0; old != nullptr && i < sizes.AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(old, i, &ace)) return ::GetLastError();
    auto* header = static_cast<ACE_HEADER*>(ace);
    // The first inherited entry marks the insertion point. From the entries A, old Everyone grant,
    // inherited B the result is A, new grant, B.
    if (!added && (header->AceFlags & INHERITED_ACE)) {
      if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritFlags, kEveryoneRights, everyone.Get())) {
        return ::GetLastError();
      }
      added = true;
    }
    if (IsEveryoneGrant(header, everyone.Get())) continue;
    // MAXDWORD appends at the end, which keeps the remaining entries in their old order.
    if (!::AddAce(acl, ACL_REVISION, MAXDWORD, ace, header->AceSize)) return ::GetLastError();
  }
  // Reached without a grant when the list is empty or has no inherited entries; the end is then
  // the right place.
  if (!added && !::AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritFlags, kEveryoneRights, everyone.Get())) {
    return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

// The rights given are those in kEveryoneRights. A path that names a file is reported as a missing
// folder.
uint32_t GrantEveryoneFullAccessToFolder(const String& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  return GrantEveryone(path);
}

// Mirrors the folder variant: a path that names a folder is reported as a missing file.
uint32_t GrantEveryoneFullAccessToFile(const String& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_FILE_NOT_FOUND;
  return GrantEveryone(path);
}

uint32_t GrantEveryoneFullAccess(const String& path, bool isFolder) {
  return isFolder ? GrantEveryoneFullAccessToFolder(path) : GrantEveryoneFullAccessToFile(path);
}

// Translates a request into the flags for ExitWindowsEx. A restart is 2, so the normal form is 2 +
// 16 = 18 and the forced one 2 + 4 = 6. Kinds outside the table, including suspend and hibernate,
// give -1.
int32_t ShutdownRequestFlags(int kind, uint32_t options, bool restartAppsSupported) {
  struct Request {
    int kind;
    int32_t normal;
    int32_t forced;
  };
  // EWX_FORCEIFHUNG (0x10) asks hung programs only; force (0x4) asks none.
  static const Request kRequests[] = {
      {kShutdownPowerDown, 17, 5}, {kShutdownPowerOff, 24, 12}, {kShutdownRestart, 18, 6},
      {kShutdownLogOff, 16, 4},    {kShutdownRestartApps, 80, 68},
  };
  // Without support for reopening programs the request becomes a plain restart instead of failing.
  if (kind == kShutdownRestartApps && !restartAppsSupported) kind = kShutdownRestart;
  for (const Request& r : kRequests) {
    if (r.kind == kind) return (options & kShutdownForce) ? r.forced : r.normal;
  }
  return -1;
}

// Suspend and hibernate go to SetSuspendState, the other kinds to ExitWindowsEx. For the latter,
// true means that the shutdown was started, not that it has finished.
bool Shutdown(int kind, uint32_t options, uint32_t reason) {
  const bool force = (options & kShutdownForce) != 0;
  if (kind == kShutdownSuspend || kind == kShutdownHibernate) {
    SetSuspendStateFn suspend = g_setSuspendState ? g_setSuspendState : SystemSetSuspendState();
    if (suspend == nullptr) {
      ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return false;
    }
    // Suspending needs the shutdown privilege as much as a restart does.
    EnablePrivilege("SeShutdownPrivilege", true);
    const bool ok = suspend(kind == kShutdownHibernate, force, (options & kShutdownNoWakeEvents) != 0) != FALSE;
    // Saved because switching the privilege off makes system calls that replace the last error.
    const DWORD error = ::GetLastError();
    EnablePrivilege("SeShutdownPrivilege", false);
    ::SetLastError(error);
    return ok;
  }
  // EWX_RESTARTAPPS exists from Windows Vista on.
  const int32_t flags = ShutdownRequestFlags(kind, options, CurrentOsVersion().major >= 6);
  if (flags < 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ExitWindowsFn exitWindows = g_exitWindows ? g_exitWindows : ::ExitWindowsEx;
  EnablePrivilege("SeShutdownPrivilege", true);
  const bool ok = exitWindows(static_cast<UINT>(flags), reason) != FALSE;
  // Saved for the same reason as in the suspend branch, so the caller sees why the request itself
  // failed.
  const DWORD error = ::GetLastError();
  EnablePrivilege("SeShutdownPrivilege", false);
  ::SetLastError(error);
  return ok;
}

// Passing null for a function brings the system's own back.
void SetShutdownFunctionsForTesting(ExitWindowsFn exitWindows, SetSuspendStateFn setSuspendState) {
  g_exitWindows = exitWindows;
  g_setSuspendState = setSuspendState;
}

// COM accepts these settings once per process, so a repeated call after success returns at once.
// It must run after COM is initialized on the thread and before COM sets default security itself.
// On failure reason names the step that failed.
bool InitComSecurityQuiet(String& reason) {
  if (g_comSecurityDone) return true;
  static ComSecurity security;
  struct SidStep {
    WELL_KNOWN_SID_TYPE type;
    const char* failure;
  };
  // The order matters: the first entry must stay Administrators, because its SID also becomes the
  // owner and group below. The count must match the array in ComSecurity.
  static const SidStep kSids[5] = {
      {WinBuiltinAdministratorsSid, "Unable to create admin SID."},
      {WinLocalServiceSid, "Unable to create local service SID."},
      {WinNetworkServiceSid, "Unable to create network service SID."},
      {WinSelfSid, "Unable to create self SID."},
      {WinLocalSystemSid, "Unable to create local system SID."},
  };
  // Adds up the header and one entry per SID. The Administrators SID has 16 bytes and the others
  // 12, which gives 8 + 24 + 4 * 20 = 112.
  DWORD aclSize = sizeof(ACL);
  for (int i = 0; i < 5; ++i) {
    if (!MakeWellKnownSid(kSids[i].type, security.sids[i])) {
      reason = kSids[i].failure;
      return false;
    }
    aclSize += AceSize(security.sids[i].Get());
  }
  // The descriptor stores a pointer into this buffer, so it must not be resized once the list has
  // been attached.
  security.acl.assign(aclSize, 0);
  PACL acl = reinterpret_cast<PACL>(security.acl.data());
  bool aclMade = ::InitializeAcl(acl, aclSize, ACL_REVISION) != FALSE;
  for (int i = 0; aclMade && i < 5; ++i) {
    aclMade = ::AddAccessAllowedAce(acl, ACL_REVISION, COM_RIGHTS_EXECUTE, security.sids[i].Get()) != FALSE;
  }
  if (!aclMade) {
    reason = "Unable to create ACL.";
    return false;
  }
  SECURITY_DESCRIPTOR* descriptor = &security.descriptor;
  PSID admins = security.sids[0].Get();
  if (!::InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    reason = "Unable to create security descriptor.";
    return false;
  }
  if (!::SetSecurityDescriptorOwner(descriptor, admins, FALSE)) {
    reason = "Unable to set owner.";
    return false;
  }
  if (!::SetSecurityDescriptorGroup(descriptor, admins, FALSE)) {
    reason = "Unable to set group.";
    return false;
  }
  if (!::SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)) {
    reason = "Unable to set ACL.";
    return false;
  }
  // Packet privacy signs and encrypts the calls. The identify level lets a server learn who is
  // calling but not act in the caller's name.
  const HRESULT hr = ::CoInitializeSecurity(descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                            RPC_C_IMP_LEVEL_IDENTIFY, nullptr, 0x3000, nullptr);
  if (FAILED(hr)) {
    reason = String::Formatted("Error 0x%08X: %s", static_cast<unsigned>(hr),
                               SystemErrorText(static_cast<uint32_t>(hr)).c_str());
    return false;
  }
  g_comSecurityDone = true;
  return true;
}

// Adds logging to the quiet variant: a failure is written to the log even if the caller passes
// null for reason.
bool InitComSecurity(String* reason) {
  String text;
  if (InitComSecurityQuiet(text)) return true;
  WriteLogLine(text.c_str());
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace lk::win
