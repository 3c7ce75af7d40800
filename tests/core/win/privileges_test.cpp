/*
 * Exercises privileges, access lists, shutdown requests and System Restore calls. The grants run
 * against a real temporary folder and file, and the results are read back with direct Windows
 * calls. Shutdown goes through fakes that record their arguments in global vectors, so the machine
 * stays up, and the restore point calls are faked the same way except in the test that makes the
 * real one. The fixtures clear these globals before each test and take the fakes and the log sink
 * out afterwards.
 */
#include "core/win/Privileges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogSink.h"
#include "core/win/ErrorText.h"
#include "core/win/RestorePoint.h"

namespace lk::win {
namespace {

TEST(PrivilegesTest, EnablePrivilege) {
  // The privilege is switched on and then off again, so the process is not left with it enabled.
  EXPECT_TRUE(EnablePrivilege("SeShutdownPrivilege", true));
  EXPECT_TRUE(EnablePrivilege("SeShutdownPrivilege", false));
  EXPECT_FALSE(EnablePrivilege("SeNoSuchPrivilege", true));
}

TEST(PrivilegesTest, AdminTestDoesNotFallBackToTheDefault) {
  // The access check itself answers, so the default does not matter.
  EXPECT_EQ(IsUserAdmin(false), IsUserAdmin(true));
}

// The DACL of a file or folder, read with the system's own calls.
std::vector<BYTE> ReadDacl(const String& path, PACL* acl) {
  // The first call is given no buffer and only reports the size, the second one fills it. The list
  // returned through acl points into buffer, so a caller has to keep the vector for as long as it
  // uses the list. If the object cannot be read, acl stays null.
  DWORD needed = 0;
  ::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  *acl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed)) {
    ::GetSecurityDescriptorDacl(buffer.data(), &present, acl, &defaulted);
  }
  return buffer;
}

int EntryCount(const String& path) {
  PACL acl = nullptr;
  auto buffer = ReadDacl(path, &acl);
  // -1 tells an unreadable or absent list from an empty one, which counts 0.
  return acl ? acl->AceCount : -1;
}

// Wine keeps file access lists in the Unix mode bits and drops the rights
// to change the owner and the list itself, so the check asks for the rights
// that matter to the users: read, write, execute and delete.
constexpr DWORD kEveryoneNeeds = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Looks for one allow entry for Everyone that carries all the needed rights; extra rights do not
// matter. A folder's entry must also have both inherit flags, so that new files and subfolders
// receive it. A file has no children, so its check passes false for inherited.
bool EveryoneHasFullAccess(const String& path, bool inherited = true) {
  PACL acl = nullptr;
  auto buffer = ReadDacl(path, &acl);
  BYTE world[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(world);
  if (acl == nullptr || !::CreateWellKnownSid(WinWorldSid, nullptr, world, &size)) return false;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(acl, i, &ace)) return false;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // The type is tested first, because the cast above and the SID at SidStart only fit an allow
    // entry of this layout.
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && ::EqualSid(&allowed->SidStart, world) &&
        (allowed->Mask & kEveryoneNeeds) == kEveryoneNeeds &&
        (!inherited || (allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
                           (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))) {
      return true;
    }
  }
  return false;
}

// The entries of an access list: type, flags, mask and the SID's
// well-known kind (checked with the system's own calls).
struct Entry {
  BYTE type;
  // Holds the inherit bits and, for an entry that came from a parent folder, INHERITED_ACE.
  BYTE flags;
  DWORD mask;
  WELL_KNOWN_SID_TYPE sid;
};

bool SameSid(const void* sid, WELL_KNOWN_SID_TYPE kind) {
  BYTE known[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(known);
  return ::CreateWellKnownSid(kind, nullptr, known, &size) && ::EqualSid(const_cast<void*>(sid), known);
}

// Builds a list in exactly the order given, since AddAccessAllowedAceEx appends and does not sort.
// Each entry becomes an allow entry whatever its type field says. An entry takes at most 4 + 4 +
// 68 = 76 bytes, so 1024 bytes are plenty for the few entries of a case.
std::vector<BYTE> MakeAcl(const std::vector<Entry>& entries) {
  std::vector<BYTE> buffer(1024);
  PACL acl = reinterpret_cast<PACL>(buffer.data());
  EXPECT_TRUE(::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION));
  for (const Entry& e : entries) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    EXPECT_TRUE(::CreateWellKnownSid(e.sid, nullptr, sid, &size));
    EXPECT_TRUE(::AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, sid));
  }
  return buffer;
}

void ExpectEntries(const std::vector<uint8_t>& merged, const std::vector<Entry>& expected) {
  PACL acl = reinterpret_cast<PACL>(const_cast<uint8_t*>(merged.data()));
  ASSERT_TRUE(::IsValidAcl(acl));
  // The counts must match before the loop, which indexes expected by the list's own count. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(acl->AceCount, expected.size());
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    SCOPED_TRACE(i);
    void* raw = nullptr;
    ASSERT_TRUE(::GetAce(acl, i, &raw));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    EXPECT_EQ(ace->Header.AceType, expected[i].type);
    EXPECT_EQ(ace->Header.AceFlags, expected[i].flags);
    EXPECT_EQ(ace->Mask, expected[i].mask);
    EXPECT_TRUE(SameSid(&ace->SidStart, expected[i].sid));
  }
}

TEST(PrivilegesTest, EveryoneGetsModifyRightsBetweenExplicitAndInheritedEntries) {
  constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  // Read, write, execute and delete; never the rights to rewrite the list
  // or to take ownership.
  constexpr DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
  const Entry everyone{ACCESS_ALLOWED_ACE_TYPE, kInherit, kModify, WinWorldSid};
  const Entry admins{ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_ALL_ACCESS, WinBuiltinAdministratorsSid};
  const Entry inheritedUsers{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(kInherit | INHERITED_ACE), FILE_GENERIC_READ,
                             WinBuiltinUsersSid};
  const Entry oldFullGrant{ACCESS_ALLOWED_ACE_TYPE, kInherit, FILE_ALL_ACCESS, WinWorldSid};
  struct Case {
    const char* name;
    std::vector<Entry> current;
    std::vector<Entry> merged;
  };
  // Windows expects explicit entries before inherited ones, so the new grant belongs after admins
  // and before inheritedUsers. In the last case the old entry with FILE_ALL_ACCESS gives way to
  // one with kModify, so the list still has three entries.
  const Case cases[] = {
      {"empty list", {}, {everyone}},
      {"explicit then inherited", {admins, inheritedUsers}, {admins, everyone, inheritedUsers}},
      {"only explicit", {admins}, {admins, everyone}},
      {"only inherited", {inheritedUsers}, {everyone, inheritedUsers}},
      {"an older full grant is replaced", {admins, oldFullGrant, inheritedUsers}, {admins, everyone, inheritedUsers}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> current = MakeAcl(c.current);
    std::vector<uint8_t> merged;
    ASSERT_EQ(MergeEveryoneGrant(reinterpret_cast<const ACL*>(current.data()), merged), 0u);
    ExpectEntries(merged, c.merged);
  }
  // A null list is a different input from the empty list among the cases, but it must give the
  // same single entry.
  std::vector<uint8_t> fromNothing;
  ASSERT_EQ(MergeEveryoneGrant(nullptr, fromNothing), 0u);
  ExpectEntries(fromNothing, {everyone});
}

TEST(PrivilegesTest, GrantEveryoneFullAccessChecksTheObject) {
  char temp[MAX_PATH];
  ASSERT_GT(::GetTempPathA(sizeof(temp), temp), 0u);
  const String folder = String::Formatted("%sbrisolt-grant-%lu", temp, static_cast<unsigned long>(::GetCurrentProcessId()));
  const String file = folder + "\\file.txt";
  const String missing = folder + "\\missing";

  // The error follows the kind that was asked for: a missing folder gives ERROR_PATH_NOT_FOUND and
  // a missing file ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GrantEveryoneFullAccessToFolder(missing), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GrantEveryoneFullAccessToFile(missing), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  // The failed grants must not have created the object.
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  // The wrong kind of object counts as missing.
  EXPECT_EQ(GrantEveryoneFullAccess(file, true), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GrantEveryoneFullAccess(folder, false), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  // The folder has to start without the grant, otherwise the same check after it would prove
  // nothing.
  EXPECT_FALSE(EveryoneHasFullAccess(folder));
  EXPECT_EQ(GrantEveryoneFullAccessToFolder(folder), 0u);
  EXPECT_TRUE(EveryoneHasFullAccess(folder));
  // A second grant merges into the first instead of adding another entry.
  const int entries = EntryCount(folder);
  EXPECT_EQ(GrantEveryoneFullAccessToFolder(folder), 0u);
  EXPECT_EQ(EntryCount(folder), entries);
  EXPECT_EQ(GrantEveryoneFullAccessToFile(file), 0u);
  EXPECT_TRUE(EveryoneHasFullAccess(file, false));
  ::DeleteFileA(file.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

struct ExitCall {
  UINT flags;
  DWORD reason;
};
std::vector<ExitCall> g_exitCalls;
std::vector<std::vector<int>> g_suspendCalls;

// Takes the place of the system call: it notes the arguments and reports success without ending
// the session.
BOOL WINAPI FakeExitWindows(UINT flags, DWORD reason) {
  g_exitCalls.push_back({flags, reason});
  return TRUE;
}

BOOLEAN WINAPI FakeSuspend(BOOLEAN hibernate, BOOLEAN force, BOOLEAN noWake) {
  // Kept as int so that the three flags compare and print as plain numbers, in the order
  // hibernate, force, noWake.
  g_suspendCalls.push_back({hibernate, force, noWake});
  return TRUE;
}

// Without the fakes a successful Shutdown call would really act on the machine, so tests that call
// it have to use this fixture.
class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_exitCalls.clear();
    g_suspendCalls.clear();
    SetShutdownFunctionsForTesting(FakeExitWindows, FakeSuspend);
  }
  void TearDown() override { SetShutdownFunctionsForTesting(nullptr, nullptr); }
};

TEST_F(ShutdownTest, RequestFlagsOfEveryKind) {
  struct Case {
    int kind;
    uint32_t options;
    bool restartApps;
    int32_t flags;
  };
  // Option 1 replaces the added 16 (force if hung) with 4 (force): kind 2 gives 2 + 16 = 18 or 2 +
  // 4 = 6. Kind 6 gives 64 + 16 = 80 or 64 + 4 = 68, but without restartApps it falls back to the
  // flags of kind 2. A result of -1 means that the kind has no flags.
  const Case cases[] = {
      {0, 0, true, 17}, {0, 1, true, 5},   {1, 0, true, 24}, {1, 1, true, 12},
      {2, 0, true, 18}, {2, 1, true, 6},   {3, 0, true, 16}, {3, 1, true, 4},
      {6, 0, true, 80}, {6, 1, true, 68},  {6, 0, false, 18}, {6, 1, false, 6},
      {4, 0, true, -1}, {5, 0, true, -1},  {7, 0, true, -1}, {-1, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " options " << c.options);
    EXPECT_EQ(ShutdownRequestFlags(c.kind, c.options, c.restartApps), c.flags);
  }
}

TEST_F(ShutdownTest, PassesFlagsAndReason) {
  ASSERT_TRUE(Shutdown(kShutdownRestart, 0, 0x80020003));
  ASSERT_TRUE(Shutdown(kShutdownPowerDown, kShutdownForce, 7));
  ASSERT_EQ(g_exitCalls.size(), 2u);
  // Kind and options become flags as in the table above, while the reason arrives unchanged, even
  // with its top bit set.
  EXPECT_EQ(g_exitCalls[0].flags, 18u);
  EXPECT_EQ(g_exitCalls[0].reason, 0x80020003u);
  EXPECT_EQ(g_exitCalls[1].flags, 5u);
  EXPECT_EQ(g_exitCalls[1].reason, 7u);
}

TEST_F(ShutdownTest, SuspendAndHibernateGoToPowerManagement) {
  ASSERT_TRUE(Shutdown(kShutdownSuspend, 0, 0));
  ASSERT_TRUE(Shutdown(kShutdownHibernate, kShutdownForce | kShutdownNoWakeEvents, 0));
  // These two kinds use the suspend function and must not reach the exit function as well.
  EXPECT_TRUE(g_exitCalls.empty());
  ASSERT_EQ(g_suspendCalls.size(), 2u);
  EXPECT_EQ(g_suspendCalls[0], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g_suspendCalls[1], (std::vector<int>{1, 1, 1}));
}

TEST_F(ShutdownTest, UnknownKindFailsWithoutAskingTheSystem) {
  EXPECT_FALSE(Shutdown(7, 0, 0));
  EXPECT_FALSE(Shutdown(-1, kShutdownForce, 0));
  EXPECT_TRUE(g_exitCalls.empty());
  EXPECT_TRUE(g_suspendCalls.empty());
}

std::vector<std::string> g_logLines;
void CaptureLine(const char* line) { g_logLines.push_back(line); }

struct RestoreCall {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequence;
  std::wstring description;
};
std::vector<RestoreCall> g_restoreCalls;
DWORD g_restoreStatus = 0;

#pragma pack(push, 1)
// The fake receives untyped pointers, so this layout has to match the structure that the engine
// fills: 4 + 4 + 8 + 512 = 528 bytes.
struct TestRestoreInfo {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequenceNumber;
  WCHAR description[256];
};
// Packing matters here: sequenceNumber sits at offset 4 and the size is 12 bytes. With default
// alignment it would move to offset 8, and the fake would write it where the engine does not look.
struct TestStatus {
  DWORD status;
  INT64 sequenceNumber;
};
#pragma pack(pop)

// Notes the request and answers with g_restoreStatus, returning nonzero only for status 0. The
// sequence 4711 is an arbitrary mark that Commit has to hand back. In a 32-bit process __stdcall
// decides who clears the stack, so it must match the type the engine calls through.
int __stdcall FakeSetRestorePoint(void* info, void* status) {
  auto* i = static_cast<TestRestoreInfo*>(info);
  auto* s = static_cast<TestStatus*>(status);
  g_restoreCalls.push_back({i->eventType, i->restorePointType, i->sequenceNumber, std::wstring(i->description)});
  s->status = g_restoreStatus;
  s->sequenceNumber = 4711;
  return g_restoreStatus == 0;
}

class RestorePointTest : public ::testing::Test {
 protected:
  // COM has to be running on the thread before InitComSecurity is tested, and starting it once
  // serves the whole suite.
  static void SetUpTestSuite() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void SetUp() override {
    g_logLines.clear();
    g_restoreCalls.clear();
    g_restoreStatus = 0;
    SetLogLineSink(CaptureLine);
  }
  void TearDown() override {
    RestorePoint::SetFunctionForTesting(nullptr);
    SetLogLineSink(nullptr);
  }
};

TEST_F(RestorePointTest, CommitWithoutBeginFails) { EXPECT_FALSE(RestorePoint::Commit()); }

TEST_F(RestorePointTest, ComSecurityOnce) {
  // The preset text shows that a successful call does not write to reason.
  String reason("untouched");
  EXPECT_TRUE(InitComSecurity(&reason)) << reason.c_str();
  EXPECT_STREQ(reason.c_str(), "untouched");
  // A second call in the same process succeeds without asking again.
  EXPECT_TRUE(InitComSecurity(&reason));
  EXPECT_TRUE(g_logLines.empty());
}

// Wine has no working System Restore: depending on the version the client
// library is missing, lacks its entry, or is a stub that reports failure.
// The engine still makes the real call, and its failure path is what runs.
TEST_F(RestorePointTest, SystemRestoreUnderWineFails) {
  // Direct probing below works out which failure to expect. If the text stays empty the entry
  // exists, and then only the start of the message is checked, because the code after it depends
  // on the stub.
  std::string expected;
  HMODULE library = ::LoadLibraryA("srclient.dll");
  if (library == nullptr) {
    expected = "System Restore is not present.";
  } else if (::GetProcAddress(library, "SRSetRestorePointW") == nullptr) {
    expected = "SRSetRestorePointW is not present.";
  }
  String reason;
  EXPECT_FALSE(RestorePoint::Begin(String("Brisolt test"), &reason));
  if (expected.empty()) {
    EXPECT_EQ(std::string(reason.c_str()).rfind("Failed, code ", 0), 0u) << reason.c_str();
  } else {
    EXPECT_EQ(std::string(reason.c_str()), expected);
  }
  ASSERT_EQ(g_logLines.size(), 1u);
  EXPECT_EQ(g_logLines[0], reason.c_str());
  // A Begin that failed leaves nothing to commit.
  EXPECT_FALSE(RestorePoint::Commit());
  if (library != nullptr) ::FreeLibrary(library);
}

TEST_F(RestorePointTest, BeginAndCommitWithTheSequenceNumber) {
  RestorePoint::SetFunctionForTesting(FakeSetRestorePoint);
  const std::string longName(300, 'n');
  ASSERT_TRUE(RestorePoint::Begin(String(longName.c_str())));
  ASSERT_TRUE(RestorePoint::Commit());
  EXPECT_FALSE(RestorePoint::Commit());
  ASSERT_EQ(g_restoreCalls.size(), 2u);
  EXPECT_EQ(g_restoreCalls[0].eventType, 100u);
  EXPECT_EQ(g_restoreCalls[0].restorePointType, 0u);
  EXPECT_EQ(g_restoreCalls[0].sequence, 0);
  // The 300 characters are cut to 255, because the field holds 256 and the last one is the
  // terminator.
  EXPECT_EQ(g_restoreCalls[0].description, std::wstring(255, L'n'));
  EXPECT_EQ(g_restoreCalls[1].eventType, 101u);
  EXPECT_EQ(g_restoreCalls[1].restorePointType, 0u);
  // Begin sends sequence 0, and Commit sends back the number it got in the status. The second
  // Commit is refused without reaching the function, hence two calls in all.
  EXPECT_EQ(g_restoreCalls[1].sequence, 4711);
  EXPECT_TRUE(g_logLines.empty());

  // Marked Unicode descriptions reach the call as UTF-16.
  ASSERT_TRUE(RestorePoint::Begin(String("|Caf\xC3\xA9")));
  // The leading bar marks the text and is not part of it; the UTF-8 bytes C3 A9 become the single
  // unit 00E9.
  EXPECT_EQ(g_restoreCalls.back().description, std::wstring(L"Caf\x00E9"));
}

TEST_F(RestorePointTest, FailureTexts) {
  RestorePoint::SetFunctionForTesting(FakeSetRestorePoint);
  struct Case {
    DWORD status;
    std::string text;
  };
  // A disabled service has a message of its own, while access denied shows the general form with
  // code 5 and the system's text.
  const Case cases[] = {
      {ERROR_SERVICE_DISABLED, "System Restore is turned off."},
      {ERROR_ACCESS_DENIED, std::string("Failed, code 5: ") + SystemErrorText(5).c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // SetUp runs once for the test and not for each case, so the log is emptied here to make the
    // count of one line hold.
    g_logLines.clear();
    g_restoreStatus = c.status;
    String reason;
    EXPECT_FALSE(RestorePoint::Begin(String("x"), &reason));
    EXPECT_EQ(std::string(reason.c_str()), c.text);
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0], c.text);
    EXPECT_FALSE(RestorePoint::Commit());
  }
}

}  // namespace
}  // namespace lk::win
