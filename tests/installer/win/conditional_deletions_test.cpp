// The configured conditional deletions on a real file system: the install
// pass with its log lines, and the silent uninstall pass, which drops the
// records it carried out so that only what is left is written back.
#include "installer/win/ConditionalDeletions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win/WinApi.h"
#include "installer/ConditionalDeletion.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// Windows keeps the file operations due at the next restart in this value of the Session Manager
// key.
const wchar_t kPending[] = L"PendingFileRenameOperations";

// The raw REG_MULTI_SZ data, or nothing when the value is missing; read with
// plain registry calls.
std::wstring PendingData(bool& exists) {
  // Set first, so that each early return reports a missing value.
  exists = false;
  std::wstring data;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return data;
  DWORD size = 0, type = 0;
  if (::RegQueryValueExW(key, kPending, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    exists = true;
    // The size is in bytes, two to a character. The spare element leaves room for an odd size: 11
    // bytes give a buffer of 6 characters, which is cut to 5 after reading.
    data.assign(size / 2 + 1, L'\0');
    ::RegQueryValueExW(key, kPending, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
    // The zero characters between the strings stay in the result, since the whole block is needed
    // to write the value back unchanged.
    data.resize(size / 2);
  }
  ::RegCloseKey(key);
  return data;
}

// Writes back exactly what PendingData read, or removes the value if there was none. Otherwise a
// deletion scheduled by a test would remain on the machine until its next restart.
void RestorePending(bool exists, const std::wstring& data) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (exists) {
    ::RegSetValueExW(key, kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size() * 2));
  } else {
    ::RegDeleteValueW(key, kPending);
  }
  ::RegCloseKey(key);
}

bool IsPending(const lk::String& path) {
  bool exists = false;
  const std::wstring data = PendingData(exists);
  const std::string narrow(path.c_str());
  // Searches instead of comparing, because an entry has a prefix before the path and others may
  // surround it. The path is widened byte by byte, which is right only for ASCII, and a longer
  // path that begins with this one would match too.
  return data.find(std::wstring(narrow.begin(), narrow.end())) != std::wstring::npos;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file held open without sharing, as a running program holds its files.
lk::win::ScopedHandle Lock(const std::wstring& path) {
  // A share mode of 0 makes a deletion fail while the handle is open, so the caller has to keep
  // the handle until the pass has run. The file must exist already, or the handle is invalid.
  return lk::win::ScopedHandle(
      ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Paths are given relative to the install folder, which the fixture points at its temporary
// folder. The default condition of 0 deletes without a further check.
FileDeletion Record(const char* path, uint8_t flags, uint8_t condition = 0, const char* value = "") {
  FileDeletion record;
  record.Path = path;
  record.Flags = flags;
  record.Condition = condition;
  record.Value = value;
  return record;
}

// The passes read and change the global configuration and a real registry value. The fixture
// therefore saves both before each test and puts them back afterwards.
class ConditionalDeletionsTest : public testing::Test {
 protected:
  void SetUp() override {
    SetupConfig& config = GlobalSetupConfig();
    savedRecords_ = config.ConditionalDeletions;
    savedDir_ = config.InstallDir;
    savedFlags_ = config.ProductFlags;
    // Has to be read before a pass runs, while the value is still the machine's own.
    savedPending_ = PendingData(pendingExisted_);
    config.InstallDir = folder_.Narrow();
    // Cleared so that a reboot flag found after the pass was set by that pass.
    config.ProductFlags = 0;
    // The tests compare the log as a whole, so no lines from an earlier run may be in it.
    ResetInstallRunForTesting();
    // Each case has its own folder, so a wildcard such as *.txt cannot reach the files of another
    // case.
    for (const wchar_t* sub : {L"wild", L"held", L"inst", L"sized", L"old", L"later"})
      ::CreateDirectoryW(folder_.WideOf(sub).c_str(), nullptr);
  }
  // Runs after a failed ASSERT in the test body as well, so the registry value is restored in that
  // case too.
  void TearDown() override {
    SetupConfig& config = GlobalSetupConfig();
    config.ConditionalDeletions = savedRecords_;
    config.InstallDir = savedDir_;
    config.ProductFlags = savedFlags_;
    RestorePending(pendingExisted_, savedPending_);
  }
  // The size matters only to records with a size condition; the content is filler. A failed ASSERT
  // leaves this helper but not the test that called it.
  void Make(const std::wstring& relative, size_t size = 1) {
    ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(relative), std::string(size, 'x')));
  }
  std::vector<std::string> RemainingPaths() const {
    std::vector<std::string> paths;
    for (const FileDeletion& record : GlobalSetupConfig().ConditionalDeletions) paths.emplace_back(record.Path.c_str());
    return paths;
  }

  lk::test::TempFolder folder_;
  std::vector<FileDeletion> savedRecords_;
  lk::String savedDir_;
  uint64_t savedFlags_ = 0;
  bool pendingExisted_ = false;
  std::wstring savedPending_;
};

TEST_F(ConditionalDeletionsTest, UninstallPassDropsWhatItCarriedOutAndIsSilent) {
  for (const wchar_t* name : {L"wild\\a.txt", L"wild\\b.txt", L"wild\\c.txt", L"held\\kept.txt",
                              L"held\\later.txt", L"inst\\i.txt"})
    Make(name);
  // 10 and 200 bytes lie on either side of the limit of 100 used below.
  Make(L"sized\\small.bin", 10);
  Make(L"sized\\big.bin", 200);
  lk::win::ScopedHandle lockKept = Lock(folder_.WideOf(L"held\\kept.txt"));
  lk::win::ScopedHandle lockLater = Lock(folder_.WideOf(L"held\\later.txt"));
  // If a lock were missing, the file would simply be deleted and the expectations below would fail
  // for a misleading reason.
  ASSERT_TRUE(lockKept.Valid());
  ASSERT_TRUE(lockLater.Valid());
  GlobalSetupConfig().ConditionalDeletions = {
      Record("wild\\*.txt", kDeleteDuringUninstall),                           // three files, then dropped
      Record("held\\kept.txt", kDeleteDuringUninstall),                        // locked: stays for the next time
      Record("held\\later.txt", kDeleteDuringUninstall | kDeleteAtRestartOnFailure),  // locked: at the restart
      Record("inst\\i.txt", kDeleteDuringInstall),                             // not this pass's record
      Record("sized\\*.bin", kDeleteDuringUninstall, kDeleteSizeAtLeast, "100"),
  };

  RunConditionalDeletions(false);

  // The wildcard record goes because its three files were deleted, and the locked later.txt goes
  // because the restart takes over. The size record goes too, although small.bin is still there:
  // it did not meet the condition. The locked file without a restart flag and the install record
  // stay, in their old order.
  EXPECT_EQ((std::vector<std::string>{"held\\kept.txt", "inst\\i.txt"}), RemainingPaths());
  for (const wchar_t* name : {L"wild\\a.txt", L"wild\\b.txt", L"wild\\c.txt", L"sized\\big.bin"})
    EXPECT_FALSE(Exists(folder_.WideOf(name))) << "deleted";
  for (const wchar_t* name : {L"held\\kept.txt", L"held\\later.txt", L"inst\\i.txt", L"sized\\small.bin"})
    EXPECT_TRUE(Exists(folder_.WideOf(name))) << "kept";
  EXPECT_TRUE(IsPending(folder_.Narrow(L"held\\later.txt")));
  // A failed deletion is scheduled only when its record asks for that.
  EXPECT_FALSE(IsPending(folder_.Narrow(L"held\\kept.txt")));
  const SetupConfig& config = GlobalSetupConfig();
  // Each pass has its own reboot flag, and the uninstall pass must leave the installer's alone.
  EXPECT_TRUE(config.Flag(kUninstallRebootRequired));
  EXPECT_FALSE(config.Flag(kRebootRequired));
  // Silence covers failures too: the locked kept.txt appears neither in the log nor in the
  // summary.
  EXPECT_STREQ("", LogBodyText().c_str());
  EXPECT_STREQ("", FailureSummary().c_str());
}

TEST_F(ConditionalDeletionsTest, InstallPassLogsEveryFileAndKeepsItsRecords) {
  Make(L"old\\x.log");
  Make(L"later\\r.txt");
  Make(L"held\\h.txt");
  Make(L"inst\\u.txt");
  lk::win::ScopedHandle lock = Lock(folder_.WideOf(L"held\\h.txt"));
  ASSERT_TRUE(lock.Valid());
  // The log follows the order of these records, so moving one changes the expected text below. The
  // pattern without a match and the uninstall record leave no line.
  GlobalSetupConfig().ConditionalDeletions = {
      Record("old\\*.log", kDeleteDuringInstall),
      Record("later\\r.txt", kDeleteDuringInstall | kDeleteAtRestart),
      Record("held\\h.txt", kDeleteDuringInstall),
      Record("nothing\\*.txt", kDeleteDuringInstall),
      Record("inst\\u.txt", kDeleteDuringUninstall),
  };

  RunConditionalDeletions(true);

  const lk::String deleted = folder_.Narrow(L"old\\x.log");
  const lk::String later = folder_.Narrow(L"later\\r.txt");
  const lk::String held = folder_.Narrow(L"held\\h.txt");
  // Stops after the colon, because the reason that follows is not compared.
  const std::string expectedStart = std::string("Deleted file: ") + deleted.c_str() + "\r\nFile \"" + later.c_str() +
                                    "\" will be deleted after rebooting.\r\nFailed to delete file \"" + held.c_str() +
                                    "\": ";
  const std::string log = LogBodyText().c_str();
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // log begins.
  EXPECT_EQ(0u, log.rfind(expectedStart, 0)) << log;
  // One empty line closes the pass's lines.
  EXPECT_TRUE(log.size() >= 4 && log.compare(log.size() - 4, 4, "\r\n\r\n") == 0) << log;
  // Two line ends are the end of the last line and one empty line; a third would mean a second
  // empty line.
  EXPECT_FALSE(log.size() >= 6 && log.compare(log.size() - 6, 6, "\r\n\r\n\r\n") == 0) << log;
  EXPECT_FALSE(Exists(folder_.WideOf(L"old\\x.log")));
  EXPECT_TRUE(Exists(folder_.WideOf(L"later\\r.txt"))) << "a restart deletion never deletes now";
  EXPECT_TRUE(IsPending(later));
  EXPECT_TRUE(Exists(folder_.WideOf(L"inst\\u.txt")));
  EXPECT_TRUE(GlobalSetupConfig().Flag(kRebootRequired));
  EXPECT_FALSE(GlobalSetupConfig().Flag(kUninstallRebootRequired));
  // The locked file is reported in the log but does not count as a failure of the installation.
  EXPECT_STREQ("", FailureSummary().c_str());
  EXPECT_EQ(5u, GlobalSetupConfig().ConditionalDeletions.size()) << "the install pass drops no record";
}

TEST_F(ConditionalDeletionsTest, NothingHandledWritesNoEmptyLine) {
  // Made with the default size of 1 byte, far below the 1000 that its record demands.
  Make(L"inst\\u.txt");
  GlobalSetupConfig().ConditionalDeletions = {
      Record("nothing\\*.txt", kDeleteDuringInstall),
      Record("inst\\u.txt", kDeleteDuringInstall, kDeleteSizeAtLeast, "1000"),
  };
  RunConditionalDeletions(true);
  // The closing empty line depends on a file having been handled; a pattern without a match and an
  // unmet condition do not count.
  EXPECT_STREQ("", LogBodyText().c_str());
  EXPECT_TRUE(Exists(folder_.WideOf(L"inst\\u.txt")));
}

}  // namespace
}  // namespace sea::win
