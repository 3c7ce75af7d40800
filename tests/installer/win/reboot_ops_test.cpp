// Reboot-time moves and deletions on a real system: what lands in
// PendingFileRenameOperations, the temporary file beside a target, and the
// clean-up of stale entries for files the installation has just written.
#include "installer/win/RebootOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MarkedText.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

// Key under HKEY_LOCAL_MACHINE whose value kPending Windows works through at the next start,
// before ordinary programs run. The tests change the real one, so they need rights to write it.
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

// The raw value, read and written with plain registry calls so that the
// test does not trust the code under test; texts are kept exactly, empty
// ones included.
std::vector<std::wstring> ReadPending() {
  // Stays empty when the key cannot be opened or the value is absent or has no bytes, so tests
  // treat an empty result as nothing registered.
  std::vector<std::wstring> texts;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return texts;
  DWORD size = 0, type = 0;
  // The first query passes no buffer and only learns the size, which the registry counts in bytes.
  if (::RegQueryValueExW(key, kPending, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    // The size is halved to count characters. The extra character also makes room for an odd byte:
    // 5 bytes give 5 / 2 + 1 = 3 characters, which is 6 bytes.
    std::wstring data(size / 2 + 1, L'\0');
    ::RegQueryValueExW(key, kPending, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
    data.resize(size / 2);
    // Drop the closing empty text of the list.
    if (!data.empty() && data.back() == 0) data.pop_back();
    // Splits at each zero and keeps empty texts, because an empty second text is what marks a
    // deletion. The stored characters A 0 0 0 lose their last zero above, then give "A" at i = 1
    // and "" at i = 2.
    size_t start = 0;
    for (size_t i = 0; i <= data.size(); ++i) {
      // The end of the data also closes a text, so a last text without its own zero is not lost.
      if (i == data.size() || data[i] == 0) {
        // Nothing follows the last zero here. Without this exit a list that ends properly would
        // gain an extra empty text and the pair counts would be wrong.
        if (i == data.size() && i == start) break;
        texts.push_back(data.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  ::RegCloseKey(key);
  return texts;
}

// Replaces the whole list. An empty list deletes the value instead of storing an empty one, which
// is the state of a system with nothing pending.
void WritePending(const std::vector<std::wstring>& texts) {
  HKEY key = nullptr;
  // A failed ASSERT leaves this helper only; the calling test goes on, with the failure recorded.
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key));
  if (texts.empty()) {
    ::RegDeleteValueW(key, kPending);
  } else {
    // Every text gets its own zero and the list one more, so {"a", ""} is stored as a 0 0 0.
    // ReadPending undoes exactly this layout.
    std::wstring data;
    for (const std::wstring& t : texts) data += t + L'\0';
    data += L'\0';
    ::RegSetValueExW(key, kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size() * 2));
  }
  ::RegCloseKey(key);
}


// Each test starts with an empty pending list and a fresh run state, and the machine's own list is
// put back afterwards. Tests can therefore compare the full list instead of searching for their
// entries.
class RebootOpsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the list is emptied, since this copy is the only record of the operations
    // the machine already had pending.
    saved_ = ReadPending();
    WritePending({});
    savedFlags_ = GlobalSetupConfig().ProductFlags;
    ResetInstallRunForTesting();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in a test body, so the machine's list comes back in
    // that case too.
    WritePending(saved_);
    GlobalSetupConfig().ProductFlags = savedFlags_;
  }
  lk::test::TempFolder folder_;
  std::vector<std::wstring> saved_;
  // The product flags are global and ReplaceAtReboot sets kRebootRequired in them, which would
  // otherwise leak into later tests.
  uint64_t savedFlags_ = 0;
};

TEST_F(RebootOpsTest, MoveRegistersThePairAndReportsBusy) {
  const lk::String source = folder_.Narrow(L"new.tmp");
  const lk::String target = folder_.Narrow(L"target.dll");
  // The source has to exist: a missing one is refused with ERROR_FILE_NOT_FOUND, as the next test
  // shows.
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"new.tmp"), "new"));
  ::SetLastError(0);
  ASSERT_TRUE(MoveFileAtReboot(source, target));
  // 170 is ERROR_BUSY, set although the call succeeds. The last error was zeroed before the call,
  // so the code cannot be an old one, and it is read before another system call could replace it.
  EXPECT_EQ(170u, ::GetLastError());
  const auto pending = ReadPending();
  ASSERT_EQ(2u, pending.size());
  // One operation is two texts, source first and target second. The check searches inside the text
  // because a registered path carries a prefix before the drive letter.
  EXPECT_NE(std::wstring::npos, pending[0].find(folder_.WideOf(L"new.tmp")));
  EXPECT_NE(std::wstring::npos, pending[1].find(folder_.WideOf(L"target.dll")));
}

// Each refusal must return false and leave its own error code: an empty name on either side is
// ERROR_INVALID_NAME, a source that is not on disk is ERROR_FILE_NOT_FOUND.
TEST_F(RebootOpsTest, MoveRefusesBadArgumentsAndRegistersNothing) {
  struct Case {
    const char* what;
    lk::String source;
    lk::String target;
    DWORD error;
  };
  const Case cases[] = {
      {"empty source", "", folder_.Narrow(L"t.dll"), ERROR_INVALID_NAME},
      {"empty target", folder_.Narrow(L"s.tmp"), "", ERROR_INVALID_NAME},
      {"missing source", folder_.Narrow(L"missing.tmp"), folder_.Narrow(L"t.dll"), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ::SetLastError(0);
    // The case's label is streamed into both checks, because a failure inside the loop would
    // otherwise not tell which row it came from.
    EXPECT_FALSE(MoveFileAtReboot(c.source, c.target)) << c.what;
    EXPECT_EQ(c.error, ::GetLastError()) << c.what;
  }
  // Looked at once after the loop, as one entry from any of the refused calls would already make
  // the list non-empty.
  EXPECT_TRUE(ReadPending().empty());
}

TEST_F(RebootOpsTest, DeleteRegistersAPairWithAnEmptyTarget) {
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"old.txt"), "old"));
  ::SetFileAttributesW(folder_.WideOf(L"old.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The file was made read-only just before, so the call also has to clear that attribute, not
  // merely register the path.
  ASSERT_TRUE(DeleteFileAtReboot(folder_.Narrow(L"old.txt")));
  const auto pending = ReadPending();
  ASSERT_EQ(2u, pending.size());
  EXPECT_NE(std::wstring::npos, pending[0].find(folder_.WideOf(L"old.txt")));
  // The empty target is what turns the pair into a deletion at the next start.
  EXPECT_EQ(L"", pending[1]);
  // Also shows that the file still exists: for a missing file the call returns
  // INVALID_FILE_ATTRIBUTES, which has every bit set, and the masked result would not be 0.
  EXPECT_EQ(0u, ::GetFileAttributesW(folder_.WideOf(L"old.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(RebootOpsTest, ReplaceWritesATemporaryFileBesideTheTarget) {
  const lk::String target = folder_.Narrow(L"locked.dll");
  const char data[] = "fresh content";
  StampRecord stamp{2021, 3, 4, 5, 6, 8};
  lk::String report;
  // 13 is the length of the text without the closing zero of the array, so the zero must not reach
  // the file.
  ASSERT_TRUE(ReplaceAtReboot(target, reinterpret_cast<const uint8_t*>(data), 13, stamp, report));
  EXPECT_TRUE(GlobalSetupConfig().Flag(kRebootRequired));
  const auto pending = ReadPending();
  ASSERT_EQ(2u, pending.size());
  // The source is the short form of a new LKT file in the same folder.
  wchar_t longForm[MAX_PATH];
  std::wstring source = pending[0].substr(pending[0].find(L":\\") - 1);
  // The long form can be found only for a file that exists, so this also proves that the temporary
  // file is already on disk.
  ASSERT_NE(0u, ::GetLongPathNameW(source.c_str(), longForm, MAX_PATH));
  const std::wstring temporary = longForm;
  // The added 4 is the length of "\LKT". Comparing the folder as well shows that the file lies
  // directly beside the target.
  EXPECT_EQ(folder_.Wide() + L"\\LKT", temporary.substr(0, folder_.Wide().size() + 4));
  EXPECT_EQ(L".tmp", temporary.substr(temporary.size() - 4));
  EXPECT_EQ("fresh content", lk::test::ReadWholeFile(temporary));
  EXPECT_NE(std::wstring::npos, pending[1].find(folder_.WideOf(L"locked.dll")));
  const std::string expectedStart = std::string("\"") + target.c_str() + "\" was successfully registered for replacement.\r\nTemporary file is \"";
  // Only the start is compared, because the name of the temporary file that follows it is not
  // known beforehand.
  EXPECT_EQ(expectedStart, std::string(report.c_str()).substr(0, expectedStart.size()));
  EXPECT_NE(std::string::npos, std::string(report.c_str()).find("\"\r\nReboot will be required.\r\n\r\n"));
  // The stamp was given to the temporary file.
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(::GetFileAttributesExW(temporary.c_str(), GetFileExInfoStandard, &info));
  SYSTEMTIME st;
  ::FileTimeToSystemTime(&info.ftLastWriteTime, &st);
  // The system time is UTC. Year and second are compared because a time zone shift of this March
  // date changes neither, while hour and possibly day could differ.
  EXPECT_EQ(2021, st.wYear);
  EXPECT_EQ(8, st.wSecond);
}

TEST_F(RebootOpsTest, AWrittenSpoolFileIsRegisteredAsItIs) {
  // The spool of streamed data becomes the replacement itself, stamped; a
  // spool that could not be written is reported and nothing is registered.
  const lk::String target = folder_.Narrow(L"big.dll");
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"LKT1.tmp"), "spooled content"));
  lk::String report;
  // The 0 is the error from writing the spool, meaning none. The second half of the test passes
  // ERROR_DISK_FULL there, together with an empty path.
  ASSERT_TRUE(ReplaceAtRebootWithFile(target, folder_.Narrow(L"LKT1.tmp"), StampRecord{2021, 3, 4, 5, 6, 8}, 0, report));
  const auto pending = ReadPending();
  ASSERT_EQ(2u, pending.size());
  EXPECT_NE(std::wstring::npos, pending[1].find(folder_.WideOf(L"big.dll")));
  // The content is still under the spool's own name: registering does not move or copy it before
  // the restart.
  EXPECT_EQ("spooled content", lk::test::ReadWholeFile(folder_.WideOf(L"LKT1.tmp")));
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(::GetFileAttributesExW(folder_.WideOf(L"LKT1.tmp").c_str(), GetFileExInfoStandard, &info));
  SYSTEMTIME st;
  ::FileTimeToSystemTime(&info.ftLastWriteTime, &st);
  EXPECT_EQ(2021, st.wYear);
  EXPECT_NE(std::string::npos, std::string(report.c_str()).find("\" was successfully registered for replacement."));

  // Empties the list so that the final check speaks for the failing call alone.
  WritePending({});
  // The next comparison starts at the first character of the report, so the text of the successful
  // call must be gone.
  report.Clear();
  EXPECT_FALSE(ReplaceAtRebootWithFile(target, lk::String(), StampRecord(), ERROR_DISK_FULL, report));
  const std::string expected = std::string("Failed to register '") + target.c_str() +
                               "' for replacement because no temporary file could be created.\r\n";
  EXPECT_EQ(expected, std::string(report.c_str()).substr(0, expected.size()));
  EXPECT_TRUE(ReadPending().empty());
}

TEST_F(RebootOpsTest, NoTemporaryFileOutsideTheTargetsFolder) {
  // The target's folder takes no file (it does not exist): the replacement
  // is refused instead of being prepared in the user's %TEMP%.
  const lk::String target = folder_.Narrow(L"missing\\locked.dll");
  const char data[] = "fresh content";
  lk::String report;
  EXPECT_FALSE(ReplaceAtReboot(target, reinterpret_cast<const uint8_t*>(data), 13, StampRecord(), report));
  EXPECT_TRUE(ReadPending().empty());
  const std::string expected = std::string("Failed to register '") + target.c_str() +
                               "' for replacement because no temporary file could be created.\r\n";
  EXPECT_EQ(expected, std::string(report.c_str()).substr(0, expected.size()));
}

TEST_F(RebootOpsTest, CleanUpRemovesStaleOperationsOfWrittenFiles) {
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"LKT99.tmp"), "stale"));
  const std::wstring prefix = L"\\??\\";
  // Four pairs: a move to other.txt, a move to App.EXE, a deletion of Lib.dll and a deletion of
  // keep.txt. The leading exclamation mark on a target allows the move to replace an existing
  // file.
  WritePending({prefix + folder_.WideOf(L"other.tmp"), L"!" + prefix + folder_.WideOf(L"other.txt"),
                prefix + folder_.WideOf(L"LKT99.tmp"), L"!" + prefix + folder_.WideOf(L"App.EXE"),
                prefix + folder_.WideOf(L"Lib.dll"), L"",
                prefix + folder_.WideOf(L"keep.txt"), L""});
  WrittenSet written;
  // Both names differ in case from the registered ones, so the clean-up has to match paths without
  // regard to case.
  AddWrittenPath(written, folder_.Narrow(L"app.exe"));
  AddWrittenPath(written, folder_.Narrow(L"LIB.DLL"));
  CleanPendingOperations(written, true);
  // A move is judged by its target and a deletion by its source, so the second and third pairs go.
  // The others must survive as whole pairs, in order, with marker and empty text intact; losing
  // one text would shift every later pair.
  EXPECT_EQ((std::vector<std::wstring>{prefix + folder_.WideOf(L"other.tmp"), L"!" + prefix + folder_.WideOf(L"other.txt"),
                                       prefix + folder_.WideOf(L"keep.txt"), L""}),
            ReadPending());
  // The temporary source of the cancelled move is gone (to the Recycle Bin).
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(folder_.WideOf(L"LKT99.tmp").c_str()));
  // The log names the files in lower case, whatever the spelling in the registry or in the written
  // set, so the expected folder is lowered too.
  lk::String lower = folder_.Narrow();
  lower.ToLower();
  const std::string expected = std::string("\r\nFile \"") + lower.c_str() +
                               "\\app.exe\" was removed from the list of pending moves.\r\nFile \"" + lower.c_str() +
                               "\\lib.dll\" was removed from the list of pending deletions.\r\n";
  EXPECT_EQ(expected, std::string(LogBodyText().c_str()));
}

// SetUp has deleted the value, so a list of written files alone must neither bring entries into
// being nor add a line to the log.
TEST_F(RebootOpsTest, CleanUpWithoutTheValueDoesNothing) {
  WrittenSet written;
  AddWrittenPath(written, folder_.Narrow(L"a.txt"));
  CleanPendingOperations(written, true);
  EXPECT_TRUE(ReadPending().empty());
  EXPECT_STREQ("", LogBodyText().c_str());
}

}  // namespace
}  // namespace sea::win
