// The destination probe of the archive walk on a real file system: it gives
// the same answers as an open and a listing of the file (existence, the
// last-write time, folders counted as present), and it answers "missing"
// without looking for a file in a folder this run created until the run
// has written that file. Also the pump interval's clock.
#include "installer/win/ExistingFiles.h"

#include <gtest/gtest.h>

#include "core/MarkedText.h"
#include "core/win/DirectoryListing.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveRecord.h"
#include "installer/win/PumpInterval.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

using lk::test::TempFolder;
using lk::test::WriteWholeFile;

class ExistingFilesTest : public testing::Test {
 protected:
  void SetUp() override { ResetCreatedFolders(); }
  void TearDown() override { ResetCreatedFolders(); }
  TempFolder folder_;
  WrittenSet written_;
};

TEST_F(ExistingFilesTest, AgreesWithAListingOfTheFile) {
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"old.txt"), "old"));
  FILETIME when{};
  SYSTEMTIME at{2019, 1, 3, 2, 3, 4, 5, 0};
  ASSERT_TRUE(::SystemTimeToFileTime(&at, &when));
  HANDLE h = ::CreateFileW(folder_.WideOf(L"old.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::SetFileTime(h, nullptr, nullptr, &when);
  ::CloseHandle(h);

  const ExistingFile found = ProbeExistingFile(folder_.Narrow(L"old.txt"), kEntryPlainFile, written_);
  EXPECT_TRUE(found.Exists);
  ASSERT_TRUE(found.HasStamp);
  lk::FileInfo info;
  ASSERT_TRUE(lk::ListDirectory(folder_.Narrow(L"old.txt"), info, nullptr, nullptr, false));
  EXPECT_EQ(found.Stamp.year, 2019);
  EXPECT_EQ(found.Stamp.second, 5);
  EXPECT_EQ(lk::FileStamp::Compare(found.Stamp, info.lastWrite), 0);

  // A folder of the destination's name is there too (it blocks the write).
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"dir").c_str(), nullptr));
  EXPECT_TRUE(ProbeExistingFile(folder_.Narrow(L"dir"), kEntryPlainFile, written_).Exists);

  for (const wchar_t* missing : {L"none.txt", L"no\\such\\none.txt"}) {
    const ExistingFile none = ProbeExistingFile(folder_.Narrow(missing), kEntryPlainFile, written_);
    EXPECT_FALSE(none.Exists);
    EXPECT_FALSE(none.HasStamp);
  }
}

TEST_F(ExistingFilesTest, AFolderThisRunCreatedHoldsOnlyWhatTheRunWrote) {
  const lk::String made = folder_.Narrow(L"made\\sub");
  ASSERT_TRUE(MakeEntryFolder(made));
  EXPECT_TRUE(FolderCreatedThisRun(made));
  EXPECT_TRUE(FolderCreatedThisRun(folder_.Narrow(L"MADE\\sub\\")));
  EXPECT_FALSE(FolderCreatedThisRun(folder_.Narrow()));
  // A folder that was there before is made by nobody.
  ASSERT_TRUE(MakeEntryFolder(folder_.Narrow()));
  EXPECT_FALSE(FolderCreatedThisRun(folder_.Narrow()));

  // Someone else's file in it is not looked for (nothing else writes
  // there during the walk)...
  const lk::String path = folder_.Narrow(L"made\\sub\\a.txt");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"made\\sub\\a.txt"), "a"));
  EXPECT_FALSE(ProbeExistingFile(path, kEntryPlainFile, written_).Exists);
  // ...but a file this run wrote there is: a second entry of that
  // destination meets the first one's file.
  AddWrittenPath(written_, path);
  EXPECT_TRUE(ProbeExistingFile(path, kEntryPlainFile, written_).Exists);
  // No interrupted run left anything in a folder this run made.
  EXPECT_FALSE(LeftoverMayExist(path));
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"left.~brisolt"), "x"));
  EXPECT_TRUE(LeftoverMayExist(folder_.Narrow(L"left.~brisolt")));
  EXPECT_FALSE(LeftoverMayExist(folder_.Narrow(L"none.~brisolt")));
  EXPECT_FALSE(LeftoverMayExist(folder_.Narrow(L"no\\such\\none.~brisolt")));

  // A file in the way of a folder still fails.
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"blocked"), "x"));
  EXPECT_FALSE(MakeEntryFolder(folder_.Narrow(L"blocked\\inner")));
  EXPECT_FALSE(FolderCreatedThisRun(folder_.Narrow(L"blocked\\inner")));
}

TEST_F(ExistingFilesTest, LeftoversOfAFolderAreListedOnceAtItsFirstQuestion) {
  // Partial files of the earlier form in a folder that was there before the
  // run, one of them with a name outside the ANSI code page.
  ASSERT_TRUE(::CreateDirectoryW(folder_.WideOf(L"old").c_str(), nullptr));
  const std::wstring wideName = folder_.WideOf(L"old\\\u6587.txt.~brisolt");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"old\\a.txt.~brisolt"), "a"));
  ASSERT_TRUE(WriteWholeFile(wideName, "b"));
  const lk::String marked = lk::WideToMarked(reinterpret_cast<const uint16_t*>(wideName.c_str()));
  EXPECT_TRUE(LeftoverMayExist(folder_.Narrow(L"old\\A.TXT.~brisolt")));
  EXPECT_TRUE(LeftoverMayExist(marked));
  EXPECT_FALSE(LeftoverMayExist(folder_.Narrow(L"old\\b.txt.~brisolt")));
  // Only an earlier run leaves them: one that comes during the walk is not
  // looked for until the next walk.
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"old\\c.txt.~brisolt"), "c"));
  EXPECT_FALSE(LeftoverMayExist(folder_.Narrow(L"old\\c.txt.~brisolt")));
  ResetCreatedFolders();
  EXPECT_TRUE(LeftoverMayExist(folder_.Narrow(L"old\\c.txt.~brisolt")));
}

TEST(PumpIntervalTest, PumpsOncePerIntervalAcrossAWrappedClock) {
  // {time of the call, due}; a pump is noted at every due call.
  const struct {
    uint32_t now;
    bool due;
  } calls[] = {{0xFFFFFFF0u, true}, {0xFFFFFFF0u, false}, {0xFFFFFFF0u + kPumpIntervalMs - 1, false},
               {0xFFFFFFF0u + kPumpIntervalMs, true},  // wrapped past zero
               {20, false}, {0xFFFFFFF0u + 2 * kPumpIntervalMs, true}};
  NotePump(0xFFFFFFF0u - kPumpIntervalMs);
  for (const auto& call : calls) {
    EXPECT_EQ(PumpDue(call.now), call.due) << call.now;
    if (call.due) NotePump(call.now);
  }
}

}  // namespace
}  // namespace sea::win
