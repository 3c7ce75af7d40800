// Writing entry files on a real system: content, time stamp and attribute
// mask; files in use handed to the next restart; the failure reports.
#include "installer/win/EntryWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/win/FileVersion.h"
#include "installer/win/StagingFolders.h"
#include "tests/core/win/TempFolder.h"

namespace sea::win {
namespace {

// The value under this key that ClearPending deletes is the system's list of file moves to carry
// out at the next start, the one that MoveFileEx fills when a move is delayed until reboot.
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// Run after each test of the fixture, so that a later restart does not act on moves registered for
// files in a temporary folder. The value is removed as a whole. If the key cannot be opened for
// writing, nothing happens and no test fails.
void ClearPending() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key, L"PendingFileRenameOperations");
    ::RegCloseKey(key);
  }
}


// Data that can be read only once, in small pieces, the way a large entry
// comes from a compressed archive.
class OnceData : public EntryData {
 public:
  // The piece size must be above zero: with zero, Next would hand out empty pieces for ever and
  // never reach the end of the data.
  OnceData(std::string data, size_t piece) : data_(std::move(data)), piece_(piece) {}
  int32_t Size() const override { return static_cast<int32_t>(data_.size()); }
  // Points into data_ without copying, so a piece stays valid as long as this object. With 20000
  // bytes in pieces of 3000, six calls give 3000 bytes, the seventh gives 2000, and any further
  // call gives length 0, still with the result 0.
  int Next(const uint8_t*& piece, int32_t& length) override {
    const size_t n = std::min(piece_, data_.size() - at_);
    piece = reinterpret_cast<const uint8_t*>(data_.data() + at_);
    length = static_cast<int32_t>(n);
    at_ += n;
    return 0;
  }
  // Counted rather than just noted, so that AllRead also catches a writer that ends the same data
  // twice.
  int End() override {
    ++ends_;
    return 0;
  }
  // This answer tells the writer that a second attempt cannot read the source again. What it has
  // taken by then must be kept somewhere, which is what the spool tests below rely on.
  bool CanRestart() const override { return false; }
  void Restart() override {}
  bool AllRead() const { return at_ == data_.size() && ends_ == 1; }

 private:
  std::string data_;
  size_t piece_;
  size_t at_ = 0;
  int ends_ = 0;
};

// Makes each byte depend on its position, so that a piece lost, doubled or put in the wrong place
// changes the content. The product alone would repeat every 256 bytes; the shifted index breaks
// that up: byte 0 is 0, while byte 256 is 0 ^ 2 = 2.
std::string Varied(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 7));
  return data;
}

// Names of the "LKT....tmp" files in a folder.
std::vector<std::wstring> TemporaryFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\LKT*").c_str(), &found);
  // A folder without a match and a folder that does not exist both end here with an empty list.
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already delivered the first match, so the name is stored before the next
  // one is asked for.
  do names.push_back(found.cFileName);
  while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

// CountSleep stands in for the writer's wait between attempts. The tests run without delay, and
// the count tells how often the writer waited before it succeeded or gave up.
int sleeps = 0;
void CountSleep(uint32_t) { ++sleeps; }

// The writer works with process-wide state: the product flags, the install run with its log, the
// sleep hook and the staging folders. SetUp brings these to a known start, with all flags off, so
// a test turns on just the flags it is about. TearDown runs before folder_ is destroyed, so the
// temporary folder still exists during the clean-up.
class EntryWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    savedFlags_ = GlobalSetupConfig().ProductFlags;
    GlobalSetupConfig().ProductFlags = 0;
    ResetInstallRunForTesting();
    SetWriterSleepForTesting(CountSleep);
    sleeps = 0;
  }
  void TearDown() override {
    RemoveStagingFolders();
    SetWriterSleepForTesting(nullptr);
    GlobalSetupConfig().ProductFlags = savedFlags_;
    ClearPending();
  }
  // Passes a string to the overload of WriteEntryFile that takes the whole content in memory. The
  // messages of all calls in a test go to the same summary_, so a test that checks two calls
  // separately has to clear it in between.
  bool Write(const lk::String& path, const std::string& data, uint32_t attributes, bool existed, bool& deferred,
             StampRecord stamp = StampRecord{2022, 7, 8, 9, 10, 12}) {
    return WriteEntryFile(path, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()), stamp,
                          summary_, attributes, existed, deferred);
  }
  lk::test::TempFolder folder_;
  lk::String summary_;
  uint64_t savedFlags_ = 0;
};

TEST_F(EntryWriterTest, WritesContentStampAndMaskedAttributes) {
  // The old content is longer than the new one, so a target that was overwritten but not cut to
  // length would still show the old tail.
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"a.txt"), "old and longer"));
  // Starts with the opposite of the expected answer, so the check below proves that the writer
  // sets the flag itself.
  bool deferred = true;
  // Read-only and hidden are asked for; the directory and compressed bits
  // lie outside the mask and are ignored.
  ASSERT_TRUE(Write(folder_.Narrow(L"a.txt"), "new", 0x1 | 0x2 | 0x10 | 0x800, true, deferred));
  EXPECT_FALSE(deferred);
  EXPECT_EQ("new", lk::test::ReadWholeFile(folder_.WideOf(L"a.txt")));
  // Within 0x1107 just read-only (0x1) and hidden (0x2) may be set, which makes 0x3. The mask also
  // covers system (0x4), temporary (0x100) and offline (0x1000), so none of these may have been
  // added.
  const DWORD attributes = ::GetFileAttributesW(folder_.WideOf(L"a.txt").c_str());
  // Wine keeps the archive bit of every file, so only the other bits of the
  // mask are checked.
  EXPECT_EQ(0x3u, attributes & 0x1107u);
  EXPECT_EQ(0u, attributes & 0x800u);
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(::GetFileAttributesExW(folder_.WideOf(L"a.txt").c_str(), GetFileExInfoStandard, &info));
  for (const FILETIME& time : {info.ftLastWriteTime, info.ftCreationTime}) {
    SYSTEMTIME st;
    ::FileTimeToSystemTime(&time, &st);
    // FileTimeToSystemTime gives UTC. Day and hour are not compared, as these are the fields that
    // a time zone of whole hours can shift away from the stamp's 8 and 9.
    EXPECT_EQ(2022, st.wYear);
    EXPECT_EQ(7, st.wMonth);
    EXPECT_EQ(10, st.wMinute);
    EXPECT_EQ(12, st.wSecond);
  }
  EXPECT_STREQ("", summary_.c_str());
}

TEST_F(EntryWriterTest, MissingFoldersAreMadeAndEmptyFilesWritten) {
  bool deferred = false;
  ASSERT_TRUE(Write(folder_.Narrow(L"x\\y\\empty.bin"), "", 0xFFFFFFFFu, false, deferred, StampRecord()));
  EXPECT_EQ("", lk::test::ReadWholeFile(folder_.WideOf(L"x\\y\\empty.bin")));
  EXPECT_EQ(1, sleeps);  // the first attempt met the missing folder
}

TEST_F(EntryWriterTest, VerificationPassesForAGoodWrite) {
  GlobalSetupConfig().ProductFlags |= FlagMask(kVerifyWrittenFiles);
  // The one different byte is the very last, so a write that loses or repeats its tail does not
  // match.
  std::string big(10000, 'x');
  big[9999] = 'y';
  bool deferred = false;
  ASSERT_TRUE(Write(folder_.Narrow(L"big.bin"), big, 0xFFFFFFFFu, false, deferred));
  EXPECT_EQ(big, lk::test::ReadWholeFile(folder_.WideOf(L"big.bin")));
}

TEST_F(EntryWriterTest, LockedExistingFileIsReplacedAtRestart) {
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"busy.dll"), "old"));
  // Share mode 0 keeps everyone else from opening the file while this handle lives. The handle is
  // local to the test body, so it is closed before TearDown and before the folder is removed.
  lk::win::ScopedHandle lock(::CreateFileW(folder_.WideOf(L"busy.dll").c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.Valid());
  bool deferred = false;
  // The result is false although nothing is lost: false together with deferred means that the new
  // content waits for the restart. That is no failure, so the summary stays empty and the log gets
  // the report.
  EXPECT_FALSE(Write(folder_.Narrow(L"busy.dll"), "new", 0xFFFFFFFFu, true, deferred));
  EXPECT_TRUE(deferred);
  EXPECT_EQ(2, sleeps);
  EXPECT_STREQ("", summary_.c_str());
  EXPECT_TRUE(GlobalSetupConfig().Flag(kRebootRequired));
  // The report names a temporary file whose name is not known here, so just its head and the fixed
  // text around the names are compared.
  const std::string log = LogBodyText().c_str();
  const std::string head = std::string("\r\n ") + folder_.Narrow(L"busy.dll").c_str() + "\r\n";
  EXPECT_EQ(head, log.substr(0, head.size()));
  EXPECT_NE(std::string::npos, log.find("\" was successfully registered for replacement.\r\nTemporary file is \""));
}

TEST_F(EntryWriterTest, LockedNewFileFailsUnlessDeferralIsAskedFor) {
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"busy.txt"), "old"));
  lk::win::ScopedHandle lock(::CreateFileW(folder_.WideOf(L"busy.txt").c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.Valid());
  bool deferred = true;
  // The same lock as in the test before, but existed is now false. Without the deferral flag this
  // is a plain failure: it goes to the summary and not to the log.
  EXPECT_FALSE(Write(folder_.Narrow(L"busy.txt"), "new", 0xFFFFFFFFu, false, deferred));
  EXPECT_FALSE(deferred);
  const std::string head = std::string("\r\n ") + folder_.Narrow(L"busy.txt").c_str() + "\r\n";
  EXPECT_EQ(head, std::string(summary_.c_str()).substr(0, head.size()));
  EXPECT_TRUE(std::string(summary_.c_str()).size() > head.size() + 4);  // the system's reason follows
  EXPECT_STREQ("", LogBodyText().c_str());

  // Removes the first call's report, so that the empty summary below speaks for the second call
  // alone.
  summary_.Clear();
  GlobalSetupConfig().ProductFlags |= FlagMask(kDeferNewLockedFiles);
  EXPECT_FALSE(Write(folder_.Narrow(L"busy.txt"), "new", 0xFFFFFFFFu, false, deferred));
  EXPECT_TRUE(deferred);
  EXPECT_STREQ("", summary_.c_str());
}

TEST_F(EntryWriterTest, MissingDriveIsReportedAndNeverDeferred) {
  const DWORD drives = ::GetLogicalDrives();
  char letter = 0;
  // Bit 0 of the drive mask is A, so Q is bit 16. The first letter from Q to Y whose bit is clear
  // is taken; if all are in use, the assertion below ends the test.
  for (char c = 'Q'; c <= 'Y' && !letter; ++c)
    if (!(drives & (1u << (c - 'A')))) letter = c;
  ASSERT_NE(0, letter);
  const lk::String path = lk::String::Formatted("%c:\\App\\a.dll", letter);
  // With this flag set and existed passed as true, both conditions that allow a deferral in the
  // tests above are met, and the missing drive still has to win.
  GlobalSetupConfig().ProductFlags |= FlagMask(kDeferNewLockedFiles);
  bool deferred = true;
  EXPECT_FALSE(Write(path, "x", 0xFFFFFFFFu, true, deferred));
  EXPECT_FALSE(deferred);
  EXPECT_EQ(std::string("\r\n ") + path.c_str() + "\r\nDrive " + letter + ": is not present.\r\n",
            std::string(summary_.c_str()));
}

TEST_F(EntryWriterTest, StreamedDataIsWrittenStraightOrThroughASpoolFile) {
  // Straight to the target, with and without the read-back check; into a
  // missing folder the first attempt fails after nothing was written, so the
  // data goes to a spool file that the second attempt copies from.
  struct Case {
    const wchar_t* What;
    const wchar_t* Path;
    bool Verify;
    int Sleeps;
  } cases[] = {
      {L"straight", L"s.bin", false, 0},
      {L"straight, read back", L"v.bin", true, 0},
      {L"missing folder", L"new\\deep\\m.bin", false, 1},
      {L"missing folder, read back", L"new2\\m.bin", true, 1},
  };
  const std::string content = Varied(300000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.What, c.What + wcslen(c.What)));
    // Assigned and not added, so the read-back flag of one case does not carry over into the next.
    GlobalSetupConfig().ProductFlags = c.Verify ? FlagMask(kVerifyWrittenFiles) : 0;
    sleeps = 0;
    // 300000 bytes in pieces of 7000 make 42 full pieces and a last one of 6000. Each case needs
    // its own object, because the read position never goes back.
    OnceData data(content, 7000);
    bool deferred = true;
    ASSERT_TRUE(WriteEntryFile(folder_.Narrow(c.Path), data, StampRecord{2022, 7, 8, 9, 10, 12}, summary_,
                               0xFFFFFFFFu, false, deferred));
    EXPECT_FALSE(deferred);
    EXPECT_TRUE(data.AllRead());
    EXPECT_EQ(c.Sleeps, sleeps);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
    EXPECT_TRUE(content == lk::test::ReadWholeFile(folder_.WideOf(c.Path)));
    // Takes the target's own folder, the part before the last backslash: a spool file used on the
    // way must be gone from there once the write has succeeded.
    const std::wstring path = folder_.WideOf(c.Path);
    EXPECT_TRUE(TemporaryFiles(path.substr(0, path.rfind(L'\\'))).empty());
  }
  EXPECT_STREQ("", summary_.c_str());
}

TEST_F(EntryWriterTest, StreamedDataForALockedFileIsReplacedFromItsSpool) {
  ASSERT_TRUE(lk::test::WriteWholeFile(folder_.WideOf(L"busy.dll"), "old"));
  lk::win::ScopedHandle lock(::CreateFileW(folder_.WideOf(L"busy.dll").c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.Valid());
  const std::string content = Varied(100000);
  OnceData data(content, 4096);
  bool deferred = false;
  EXPECT_FALSE(WriteEntryFile(folder_.Narrow(L"busy.dll"), data, StampRecord{2022, 7, 8, 9, 10, 12}, summary_,
                              0xFFFFFFFFu, true, deferred));
  EXPECT_TRUE(deferred);
  // The data was consumed to its end although the target could never be opened.
  EXPECT_TRUE(data.AllRead());
  EXPECT_EQ(2, sleeps);
  EXPECT_STREQ("", summary_.c_str());
  EXPECT_NE(std::string::npos,
            std::string(LogBodyText().c_str()).find("\" was successfully registered for replacement.\r\nTemporary file is \""));
  // The spool is the one temporary file, and it holds the whole content for
  // the move at the next start.
  const std::vector<std::wstring> spools = TemporaryFiles(folder_.Wide());
  ASSERT_EQ(1u, spools.size());
  EXPECT_TRUE(content == lk::test::ReadWholeFile(folder_.WideOf(spools[0])));
  // Must come before the read below, which the lock would otherwise refuse as well.
  lock.Reset();
  EXPECT_EQ("old", lk::test::ReadWholeFile(folder_.WideOf(L"busy.dll")));
}

TEST_F(EntryWriterTest, StreamedDataWithNowhereToGoIsStillReadToTheEnd) {
  // A missing drive: no spool can be made there either; the data is read
  // to its end (its checksum is compared there) and the failure reported.
  const DWORD drives = ::GetLogicalDrives();
  char letter = 0;
  for (char c = 'Q'; c <= 'Y' && !letter; ++c)
    if (!(drives & (1u << (c - 'A')))) letter = c;
  ASSERT_NE(0, letter);
  const lk::String path = lk::String::Formatted("%c:\\App\\a.dll", letter);
  OnceData data(Varied(20000), 3000);
  bool deferred = true;
  EXPECT_FALSE(WriteEntryFile(path, data, StampRecord(), summary_, 0xFFFFFFFFu, true, deferred));
  EXPECT_FALSE(deferred);
  EXPECT_TRUE(data.AllRead());
  EXPECT_EQ(std::string("\r\n ") + path.c_str() + "\r\nDrive " + letter + ": is not present.\r\n",
            std::string(summary_.c_str()));
}

TEST(FileVersionText, ReadsTheResourceOfASystemFile) {
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
  // Copies character by character, which is right as long as the system folder's path is plain
  // ASCII.
  std::string narrow(kernel.begin(), kernel.end());
  const lk::String version = FileVersionText(narrow.c_str());
  ASSERT_FALSE(version.IsEmpty());
  // A negative index means that none of these characters occurs: the version has to be a single
  // word without blanks, line ends or commas.
  EXPECT_LT(version.FindFirstOf(" \t\r\n,"), 0) << version.c_str();
  EXPECT_STREQ("", FileVersionText("C:\\no\\such\\file.dll").c_str());
}

}  // namespace
}  // namespace sea::win
