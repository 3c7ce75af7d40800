/*
 * Runs File and the path functions on real files: open flags with their codes and texts, retries,
 * direct and in-memory access, renames, time stamps, temporary files and folders. Each test has
 * its own TempFolder, and the fixture replaces File's sleep with RecordWait, so waits are noted in
 * a global list without delay and can trigger onWait in the middle of an open. Locker creates a
 * true sharing conflict by starting a helper process and talking to it through two pipes. File
 * contents are written and read back with plain Win32 helpers where a test must not rely on File
 * itself. Checks that depend on rights or attributes which Wine may not enforce are skipped there.
 */
#include "core/win/File.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Fatal.h"
#include "core/FileError.h"
#include "core/MarkedText.h"
#include "core/Stream.h"
#include "core/Path.h"
#include "core/win/DirectoryListing.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "tests/core/win/TempFolder.h"

namespace lk {
namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

// A drive letter that the system does not have, or 0.
char MissingDriveLetter() {
  // One bit per drive, bit 0 for A. The search goes from Z (25) down to D (3), so A, B and C are
  // never returned, and 0 means that D to Z are all in use.
  DWORD drives = ::GetLogicalDrives();
  for (int i = 25; i >= 3; --i)
    if (!(drives & (1u << i))) return static_cast<char>('A' + i);
  return 0;
}

// Records the waits of File's retries instead of sleeping.
std::vector<uint32_t> waits;
// Called inside a wait, between two attempts of File::Open, so a test can change the file's state
// there.
void (*onWait)() = nullptr;
void RecordWait(uint32_t milliseconds) {
  // Noted before the hook runs, so the hook sees a count that includes the current wait.
  waits.push_back(milliseconds);
  if (onWait) onWait();
}

class FileTest : public ::testing::Test {
 protected:
  // The list and the hook are globals and outlive a test, so each test starts by clearing them.
  void SetUp() override {
    waits.clear();
    onWait = nullptr;
    File::SetSleepForTesting(RecordWait);
  }
  void TearDown() override {
    File::SetSleepForTesting(nullptr);
    onWait = nullptr;
  }
  // A Locker in a test body is destroyed before this member, so its helper has let go of the file
  // when the folder is deleted.
  TempFolder folder_;
};

// tests/tools/filelocker.exe holding a file open without sharing, as
// another application would.
class Locker {
 public:
  // Returns once the helper has reported its lock or has failed to. Failures leave locked_ false
  // without any other sign, so a test has to check Locked() first.
  explicit Locker(const std::wstring& path) {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self, n);
    // Keeps the folder with its last backslash: "C:\t\x.exe" becomes "C:\t\filelocker.exe". The
    // helper must lie next to the test program.
    exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"filelocker.exe";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, outWrite = nullptr;
    // Both ends of each pipe start out inheritable, and the next two lines take that from the ends
    // kept here. If the helper inherited a copy of inWrite_, closing ours in Release would not end
    // its input.
    if (!::CreatePipe(&inRead, &inWrite_, &inherit, 0) || !::CreatePipe(&outRead_, &outWrite, &inherit, 0)) return;
    ::SetHandleInformation(inWrite_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    std::wstring command = L"\"" + exe + L"\" \"" + path + L"\" 60";
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets the string's own buffer. Handles
    // must be inherited here (TRUE) for the standard handles in startup to work.
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      process_ = process.hProcess;
      ::CloseHandle(process.hThread);
    }
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    // The helper's pipe ends were closed in this process just above. With a copy of outWrite still
    // open here, ReadFile would wait for ever if the helper ended without a word.
    std::string seen;
    char c;
    DWORD got = 0;
    // Reads byte by byte, so it stops right at the word and does not wait for more output. A
    // helper that failed to start or ended early stops the loop too, leaving the word unseen.
    while (process_ && seen.find("locked") == std::string::npos && ::ReadFile(outRead_, &c, 1, &got, nullptr) && got)
      seen += c;
    locked_ = seen.find("locked") != std::string::npos;
  }
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;
  // Release may have run before; it sets its handles to null, so a second call does nothing.
  ~Locker() {
    Release();
    if (outRead_) ::CloseHandle(outRead_);
  }

  bool Locked() const { return locked_; }
  /// Closes the locker's input, so it closes the file and ends.
  void Release() {
    if (inWrite_) ::CloseHandle(inWrite_);
    inWrite_ = nullptr;
    if (process_) {
      // The wait matters for the callers: once the process has ended, the system has closed its
      // handles and the file is free. A helper that does not end within 20 seconds is killed, so
      // the tests cannot hang on it.
      if (::WaitForSingleObject(process_, 20000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
      ::CloseHandle(process_);
    }
    process_ = nullptr;
  }

 private:
  HANDLE inWrite_ = nullptr;
  HANDLE outRead_ = nullptr;
  HANDLE process_ = nullptr;
  bool locked_ = false;
};

// UTF-16 text in a String, as kOpenWidePath takes it.
String WideText(const std::wstring& text) {
  // The length is given in bytes, two for each unit, because UTF-16 text holds zero bytes that
  // would end a C string: "x" is 78 00.
  return String(reinterpret_cast<const char*>(text.c_str()), static_cast<int32_t>(text.size() * 2));
}

TEST_F(FileTest, OpenFailuresGiveTheirCodesAndTexts) {
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"present.txt"), "x"));
  const char drive = MissingDriveLetter();
  // Without a free letter the two rows for a missing drive could not be built.
  ASSERT_NE(drive, 0);
  struct Case {
    String path;
    uint32_t flags;
    int code;
  };
  // One path is tried with a missing file, a missing folder and a missing drive, as each has its
  // own code. In the wide rows, a zero unit inside the text is refused, and so is a single extra
  // byte, since an odd byte count cannot be UTF-16.
  const Case cases[] = {
      {folder_.Narrow(L"missing.txt"), kOpenExisting, kFileNotFound},
      {folder_.Narrow(L"nodir\\x.txt"), kOpenExisting, kFileDirectoryMissing},
      {folder_.Narrow(L"nodir\\x.txt"), kCreateAlways, kFileDirectoryMissing},
      {String::Formatted("%c:\\brisolt\\x.txt", drive), kOpenExisting, kFileDriveMissing},
      {String::Formatted("%c:\\x.txt", drive), kCreateAlways, kFileDriveMissing},
      {folder_.Narrow(L"present.txt"), kCreateNew, kFileAlreadyExists},
      {folder_.Narrow(L"bad<name>.txt"), kCreateAlways, kFileInvalidName},
      {String(), kOpenExisting, kFileInvalidName},
      // A zero inside the text would end the name early and open present.txt.
      {folder_.Narrow(L"present.txt") + String("\0.bak", 5), kOpenExisting, kFileInvalidName},
      {WideText(folder_.WideOf(L"present.txt")) + String("\0\0.\0b\0", 6), kOpenExisting | kOpenWidePath,
       kFileInvalidName},
      {WideText(folder_.WideOf(L"present.txt")) + String("x", 1), kOpenExisting | kOpenWidePath, kFileInvalidName},
      {String("\0", 1), kTempFixedName, kFileInvalidName},
  };
  for (const Case& c : cases) {
    File file;
    EXPECT_EQ(file.Open(c.path, c.flags), c.code) << c.path.c_str();
    EXPECT_STREQ(file.LastErrorText().c_str(), FileErrorText(c.code)) << c.path.c_str();
    EXPECT_FALSE(file.IsOpen());
  }
  // Waiting is for locked files; none of these failures may cause a retry.
  EXPECT_TRUE(waits.empty());
}

TEST_F(FileTest, LockedFileIsRetriedFiveTimesUnlessTheFlagForbidsIt) {
  const std::wstring path = folder_.WideOf(L"locked.txt");
  Locker locker(path);
  ASSERT_TRUE(locker.Locked());
  struct Case {
    uint32_t flags;
    std::vector<uint32_t> waits;
  };
  // A plain open waits five times for 100 ms. kOpenRetryOnce puts one wait of 150 ms before them,
  // 650 ms in all, and kOpenNoSharingRetry takes away the five but not that one.
  const Case cases[] = {
      {kOpenExisting, {100, 100, 100, 100, 100}},
      {kOpenExisting | kOpenNoSharingRetry, {}},
      {kOpenExisting | kOpenRetryOnce, {150, 100, 100, 100, 100, 100}},
      {kOpenExisting | kOpenRetryOnce | kOpenNoSharingRetry, {150}},
  };
  for (const Case& c : cases) {
    waits.clear();
    File file;
    EXPECT_EQ(file.Open(folder_.Narrow(L"locked.txt"), c.flags), kFileLocked) << c.flags;
    EXPECT_STREQ(file.LastErrorText().c_str(), "The file is locked by another application.");
    EXPECT_EQ(waits, c.waits) << c.flags;
  }
  // A file that cannot be opened because of a lock must still count as existing.
  EXPECT_TRUE(FileExists(folder_.Narrow(L"locked.txt")));
}

// A global, because onWait is a plain function pointer and its lambda cannot capture the locker.
Locker* releaseDuringWait = nullptr;

TEST_F(FileTest, RetryingSucceedsOnceTheLockIsGone) {
  Locker locker(folder_.WideOf(L"busy.txt"));
  ASSERT_TRUE(locker.Locked());
  releaseDuringWait = &locker;
  onWait = [] {
    // The sequence is attempt, wait, attempt, wait with release, attempt. The third attempt
    // succeeds, so exactly two waits are recorded.
    if (waits.size() == 2) releaseDuringWait->Release();
  };
  File file;
  // kOpenExisting creates nothing, so the file made by the helper has to be there after the helper
  // has ended.
  EXPECT_EQ(file.Open(folder_.Narrow(L"busy.txt"), kOpenExisting), kFileOk);
  EXPECT_EQ(waits.size(), 2u);
}

// True when the system refuses to open a read-only file for writing
// (Wine running as root does not: root may write any file).
bool ReadOnlyIsEnforced(const std::wstring& path) {
  // Asks the system directly instead of File. Any failure counts as a refusal, so the path must be
  // an existing file that already has the attribute; OPEN_EXISTING leaves its content alone.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  ::CloseHandle(h);
  return false;
}

TEST_F(FileTest, RenameOpenMovesTheWrittenFileOverTheTarget) {
  // Renamed through its own handle, stamps and content kept, an existing
  // target replaced; refused for a name the call cannot take, with nothing
  // changed.
  const String partial = folder_.Narrow(L"new.txt.part");
  const String target = folder_.Narrow(L"new.txt");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"new.txt"), "old content"));
  File file;
  // kOpenMayRename asks for the right that a rename through the handle needs.
  ASSERT_EQ(file.Open(partial, kCreateAlways | kOpenNoRead | kOpenMayRename), kFileOk);
  ASSERT_TRUE(file.Write(String("new content")));
  FileStamp when;
  when.year = 2024;
  when.month = 3;
  when.day = 1;
  when.hour = 12;
  when.minute = 30;
  // Set while the file still has its .part name, so reading the stamps under the new name shows
  // that the rename kept them.
  ASSERT_TRUE(file.SetStamps(&when, nullptr, &when, false));
  EXPECT_TRUE(file.RenameOpen(target));
  ASSERT_TRUE(file.Close());
  EXPECT_FALSE(FileExists(partial));
  EXPECT_EQ(ReadWholeFile(folder_.WideOf(L"new.txt")), "new content");
  FileStamp written;
  File check;
  ASSERT_EQ(check.Open(target, kOpenExisting | kOpenNoWrite), kFileOk);
  ASSERT_TRUE(check.GetStamps(nullptr, nullptr, &written, false));
  EXPECT_EQ(written.year, 2024);
  EXPECT_EQ(written.minute, 30);
  check.Close();

  // A "\\?\" path is left to the caller's rename by path. (Windows also
  // refuses a handle opened without the right to rename; Wine does not.)
  const String other = folder_.Narrow(L"other.txt");
  File plain;
  ASSERT_EQ(plain.Open(other, kCreateAlways | kOpenNoRead | kOpenMayRename), kFileOk);
  // The refusal must leave both sides alone: other.txt keeps its name and new.txt its content.
  EXPECT_FALSE(plain.RenameOpen(String("\\\\?\\") + target));
  plain.Close();
  EXPECT_TRUE(FileExists(other));
  EXPECT_EQ(ReadWholeFile(folder_.WideOf(L"new.txt")), "new content");
}

TEST_F(FileTest, WriteAccessToReadOnlyFileIsCode13) {
  const String path = folder_.Narrow(L"ro.txt");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"ro.txt"), "abc"));
  ASSERT_TRUE(ChangeAttributes(path, FILE_ATTRIBUTE_READONLY, 0));
  File file;
  // Reading needs no write access, so the attribute does not matter here. This part runs before
  // the skip below and is checked on each system.
  EXPECT_EQ(file.Open(path, kOpenExisting | kOpenNoWrite), kFileOk);
  EXPECT_TRUE(file.CanRead());
  EXPECT_FALSE(file.CanWrite());
  file.Close();
  if (!ReadOnlyIsEnforced(folder_.WideOf(L"ro.txt")))
    GTEST_SKIP() << "this system lets the user write read-only files";
  EXPECT_EQ(file.Open(path, kOpenExisting), kFileReadOnly);
  EXPECT_STREQ(file.LastErrorText().c_str(), "The file's Read-Only attribute is set.");
  // File's own code does not hide the system's: the last error is still there after LastErrorText
  // was called.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, AccessDeniedIsCode13OnlyWithTheReadOnlyAttribute) {
  // A folder cannot be opened as a file: access is denied whatever the
  // user's rights, so the attribute alone decides between 12 and 13.
  const String dir = folder_.Narrow(L"dir");
  ASSERT_TRUE(MakeDirectories(dir));
  struct Case {
    uint32_t flags;
    uint32_t attribute;
    int code;
  };
  // Code 13 needs both the attribute and a wish to write. In the last row writing was not asked
  // for, so the attribute cannot be the cause and the code stays 12.
  const Case cases[] = {
      {kOpenExisting, 0, kFileAccessDenied},
      {kOpenExisting, FILE_ATTRIBUTE_READONLY, kFileReadOnly},
      {kOpenExisting | kOpenNoWrite, FILE_ATTRIBUTE_READONLY, kFileAccessDenied},
  };
  for (const Case& c : cases) {
    // WriteAttributes sets the whole value, so a row without the read-only bit also removes what
    // an earlier row set.
    ASSERT_TRUE(WriteAttributes(dir, FILE_ATTRIBUTE_DIRECTORY | c.attribute));
    // Wine keeps no read-only attribute on folders; those rows need it.
    if (c.attribute && !(ReadAttributes(dir) & FILE_ATTRIBUTE_READONLY)) continue;
    File file;
    EXPECT_EQ(file.Open(dir, c.flags), c.code) << c.flags << " " << c.attribute;
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(FileExists(dir));
  }
  WriteAttributes(dir, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileTest, ShortReadFailsInBothModes) {
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"data.bin"), "0123456789abcdefghij"));
  // The braces turn the flag into a uint32_t, since both values of the list must have the same
  // type.
  for (uint32_t mode : {0u, uint32_t{kOpenInMemory}}) {
    File file;
    ASSERT_EQ(file.Open(folder_.Narrow(L"data.bin"), kOpenExisting | kOpenNoWrite | mode), kFileOk);
    EXPECT_EQ(file.InMemory(), mode != 0);
    EXPECT_EQ(file.Length(), 20);
    char buffer[16] = {};
    ASSERT_TRUE(file.Seek(6));
    ASSERT_TRUE(file.ReadExact(buffer, 10));
    EXPECT_EQ(std::string(buffer, 10), "6789abcdef");
    // Goes to position 16 of 20. Four bytes are left, so an exact read of 10 fails instead of
    // giving a part.
    ASSERT_TRUE(file.SeekFromEnd(-4));
    EXPECT_FALSE(file.ReadExact(buffer, 10));
    EXPECT_STREQ(file.LastErrorText().c_str(), "Read past end of file") << mode;
    ASSERT_TRUE(file.Seek(18));
    // From position 18 two bytes are left, and ReadUpTo counts them as a success where ReadExact
    // would fail.
    EXPECT_EQ(file.ReadUpTo(buffer, 10), 2);
    String range;
    // 10 + 10 ends exactly at the length of 20 and is allowed; 11 + 10 would need 21 bytes.
    EXPECT_TRUE(file.ReadRange(10, 10, range));
    EXPECT_STREQ(range.c_str(), "abcdefghij");
    EXPECT_FALSE(file.ReadRange(11, 10, range));
  }
}

TEST_F(FileTest, ReadAndWriteRefusalsExplainThemselves) {
  const String path = folder_.Narrow(L"rw.bin");
  File file;
  // This handle stays open while two more are opened on the same path, so each of them has to
  // share reading and writing with the others.
  ASSERT_EQ(file.Open(path, kCreateAlways | kOpenShareRead | kOpenShareWrite), kFileOk);
  char buffer[4];
  // A length of zero succeeds, even in this empty file.
  EXPECT_TRUE(file.ReadExact(buffer, 0));
  EXPECT_TRUE(file.Write(buffer, 0));

  File readOnly;
  ASSERT_EQ(readOnly.Open(path, kOpenExisting | kOpenNoWrite | kOpenShareRead | kOpenShareWrite), kFileOk);
  EXPECT_FALSE(readOnly.Write("x", 1));
  EXPECT_STREQ(readOnly.LastErrorText().c_str(), "Write access denied");
  File writeOnly;
  ASSERT_EQ(writeOnly.Open(path, kOpenExisting | kOpenNoRead | kOpenShareRead | kOpenShareWrite), kFileOk);
  EXPECT_FALSE(writeOnly.ReadExact(buffer, 1));
  EXPECT_STREQ(writeOnly.LastErrorText().c_str(), "Read access denied");
  File closed;
  EXPECT_FALSE(closed.ReadExact(buffer, 1));
  EXPECT_STREQ(closed.LastErrorText().c_str(), "File not open");
}

TEST_F(FileTest, ErrorTextsOfEachRefusal) {
  File file;
  ASSERT_EQ(file.Open(folder_.Narrow(L"t.bin"), kCreateAlways), kFileOk);
  struct Case {
    bool (*call)(File& file);
    const char* text;
  };
  // Static, so the lambdas can use it without a capture and still convert to plain function
  // pointers.
  static char buffer[4];
  // The file is open for reading and writing, so the bad argument is what gets refused. A size of
  // 0 is an error for ReadUpTo, though ReadExact accepts it.
  const Case cases[] = {
      {[](File& f) { return f.ReadExact(buffer, -1); }, "Illegal block size -1"},
      {[](File& f) { return f.ReadExact(nullptr, 2); }, "read(NULL)"},
      {[](File& f) { return f.ReadUpTo(buffer, 0) > 0; }, "Illegal block size 0"},
      {[](File& f) { return f.ReadUpTo(nullptr, 2) > 0; }, "NULL block pointer"},
      {[](File& f) { return f.Write(buffer, -1); }, "Illegal block size"},
  };
  // The rows share one File, so each refusal has to replace the text of the one before.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call(file)) << c.text;
    EXPECT_STREQ(file.LastErrorText().c_str(), c.text);
  }
}

TEST_F(FileTest, WritesAppendsAndTruncates) {
  const String path = folder_.Narrow(L"w.txt");
  {
    // The block ends the File without a call to Close, so its destructor has to let go of the file
    // before it is opened again below.
    File file;
    ASSERT_EQ(file.Open(path, kCreateAlways), kFileOk);
    ASSERT_TRUE(file.Write(String("hello world")));
    ASSERT_TRUE(file.Seek(5));
    // Cuts at the current position, so after Seek(5) "hello" remains.
    ASSERT_TRUE(file.Truncate());
  }
  {
    File file;
    ASSERT_EQ(file.Open(path, kOpenExisting | kOpenAppend), kFileOk);
    // Append mode starts at the end, so ", you" follows the five bytes that were kept.
    EXPECT_EQ(file.Position(), 5);
    ASSERT_TRUE(file.Write(String(", you")));
  }
  EXPECT_EQ(ReadWholeFile(folder_.WideOf(L"w.txt")), "hello, you");
}

TEST_F(FileTest, MemoryModeWritesReachTheFileOnClose) {
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"m.txt"), "abcdef"));
  File file;
  ASSERT_EQ(file.Open(folder_.Narrow(L"m.txt"), kOpenExisting | kOpenInMemory), kFileOk);
  ASSERT_NE(file.MemoryData(), nullptr);
  // The length is passed because the block is not taken to end with a zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.MemoryData()), 6), "abcdef");
  ASSERT_TRUE(file.Seek(4));
  // Replaces "ef" and runs two bytes past the end, so the block has to grow from 6 to 8 bytes.
  ASSERT_TRUE(file.Write(String("EFGH")));
  EXPECT_EQ(file.Length(), 8);
  ASSERT_TRUE(file.Seek(2));
  char buffer[6];
  ASSERT_TRUE(file.ReadExact(buffer, 6));
  EXPECT_EQ(std::string(buffer, 6), "cdEFGH");
  // The file on disk is compared only after this call, which has to write the changed block back.
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadWholeFile(folder_.WideOf(L"m.txt")), "abcdEFGH");

  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"empty.txt"), ""));
  // The same object can be opened again after Close. An empty file is no error in memory mode,
  // although there is nothing to load.
  EXPECT_EQ(file.Open(folder_.Narrow(L"empty.txt"), kOpenExisting | kOpenInMemory), kFileOk);
  EXPECT_EQ(file.Length(), 0);
}

TEST_F(FileTest, TestOnlyOpenClosesAtOnce) {
  File file;
  // The test-only flag does not cancel the creation: with kCreateAlways the probe leaves a file
  // behind.
  EXPECT_EQ(file.Open(folder_.Narrow(L"probe.txt"), kCreateAlways | kOpenTestOnly), kFileOk);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(FileExists(folder_.Narrow(L"probe.txt")));
  // Folders count as existing too, while an empty path does not.
  EXPECT_TRUE(FileExists(folder_.Narrow()));
  EXPECT_FALSE(FileExists(folder_.Narrow(L"nothing.txt")));
  EXPECT_FALSE(FileExists(String()));
}

TEST_F(FileTest, UnicodePathsRoundTripAsMarkedUtf8) {
  // Cyrillic and CJK letters are outside every Western ANSI code page.
  const std::wstring name = L"\x0416\x65E5-file.txt";
  const std::wstring wide = folder_.WideOf(name);
  // wchar_t has 16 bits on Windows, so the text can be viewed as uint16_t units without
  // conversion.
  const String marked = WideToMarked(reinterpret_cast<const uint16_t*>(wide.c_str()));
  ASSERT_TRUE(marked.BeginsWith('|'));
  // U+0416 becomes the two bytes D0 96 and U+65E5 the three bytes E6 97 A5; the '|' in front marks
  // the text as UTF-8.
  EXPECT_TRUE(marked.EndsWith("\xD0\x96\xE6\x97\xA5-file.txt"));
  {
    File file;
    ASSERT_EQ(file.Open(marked, kCreateAlways), kFileOk);
    EXPECT_TRUE(file.Write(String("wide")));
  }
  EXPECT_EQ(ReadWholeFile(wide), "wide");
  EXPECT_TRUE(FileExists(marked));
  EXPECT_EQ(FileSize(marked), 4);

  // The UTF-16 form opens the same file.
  String widePath;
  widePath.AppendWide(reinterpret_cast<const uint16_t*>(wide.c_str()), kToEnd);
  File file;
  ASSERT_EQ(file.Open(widePath, kOpenExisting | kOpenWidePath), kFileOk);
  // Path() gives the marked form even when the file was opened by its UTF-16 name.
  EXPECT_EQ(file.Path(), marked);

  Vector<String> list;
  ListFiles(JoinPath(folder_.Narrow(), "*.txt"), list, kListNoMessagePump);
  ASSERT_EQ(list.Count(), 1);
  // The pattern had no marker, yet the result carries one, so a listed name can be handed straight
  // back to File::Open.
  EXPECT_EQ(list[0], marked);
}

TEST_F(FileTest, TemporaryFileKinds) {
  const String temp = TemporaryFolder();
  ASSERT_TRUE(temp.EndsWith('\\'));
  const String given = folder_.Narrow(L"sub");
  ASSERT_TRUE(MakeDirectories(given));
  struct Case {
    uint32_t kind;
    String path;
    String expectedFolder;
    const char* expectedName;  // exact name, or null for a generated "LKT" name
    const char* extension;
  };
  // What the path means depends on the kind: unused, a folder, an exact name, a path whose folder
  // part counts, or just an extension. temp ends with a backslash, so FolderPart brings it into
  // the form that the made file's folder has.
  const Case cases[] = {
      {kTempInTempFolder, String(), FolderPart(temp), nullptr, "tmp"},
      {kTempInGivenFolder, given, given, nullptr, "tmp"},
      {kTempFixedName, "brisolt-fixed.dat", FolderPart(temp), "brisolt-fixed.dat", "dat"},
      {kTempInFolderOfPath, JoinPath(given, "whatever.txt"), given, nullptr, "tmp"},
      {kTempWithExtension, "bat", FolderPart(temp), nullptr, "bat"},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_EQ(file.Open(c.path, c.kind | kCreateAlways), kFileOk) << c.kind;
    const String made = file.Path();
    EXPECT_TRUE(FolderPart(made).EqualsIgnoreCase(c.expectedFolder)) << made.c_str();
    if (c.expectedName)
      EXPECT_STREQ(NamePart(made).c_str(), c.expectedName);
    else
      EXPECT_TRUE(NamePart(made).BeginsWith("LKT", true)) << made.c_str();
    EXPECT_TRUE(Extension(made).EqualsIgnoreCase(c.extension)) << made.c_str();
    EXPECT_TRUE(file.Write(String("t")));
    file.Close();
    EXPECT_TRUE(FileExists(made));
    // Closing does not delete a temporary file. Those in the system's folder lie outside folder_,
    // so the fixture would not remove them.
    DeleteFileAt(made);
  }
}

TEST_F(FileTest, RequiredOpenIsFatalWithThePathAndReason) {
  // Static, so the display callback can reach it without a capture.
  static std::string shown;
  SetFatalDisplay([](const char* text) { shown = text; });
  // Throwing leaves File::Open at the point where the program would otherwise end, and lets the
  // test go on.
  SetFatalExitForTesting([](int) { throw std::runtime_error("fatal"); });
  const String path = folder_.Narrow(L"required.txt");
  File file;
  EXPECT_THROW(file.Open(path, kOpenExisting | kOpenRequired), std::runtime_error);
  // The hooks and the guard are not tied to this test, so they are put back before anything else
  // runs.
  SetFatalExitForTesting(nullptr);
  SetFatalDisplay(nullptr);
  ResetFatalGuardForTesting();
  EXPECT_EQ(shown, std::string("Failed to open required file:\r\n") + path.c_str() +
                       "\r\n\r\nThe file was not found.");
}

TEST_F(FileTest, FileTimesRoundTrip) {
  File file;
  ASSERT_EQ(file.Open(folder_.Narrow(L"times.txt"), kCreateAlways), kFileOk);
  FileTimes set;
  set.lastWrite = 0x01C0000000000000ull;  // a date in 1999
  // Only lastWrite was filled in; the file must still report a creation time other than zero
  // afterwards.
  ASSERT_TRUE(file.SetTimes(set));
  FileTimes got;
  ASSERT_TRUE(file.GetTimes(got));
  EXPECT_EQ(got.lastWrite, set.lastWrite);
  EXPECT_NE(got.creation, 0u);
}

TEST_F(FileTest, StampsRoundTripInUtcAndLocalTime) {
  File file;
  ASSERT_EQ(file.Open(folder_.Narrow(L"stamps.txt"), kCreateAlways), kFileOk);
  FileStamp stamp;
  stamp.year = 2016, stamp.month = 3, stamp.day = 13, stamp.hour = 6, stamp.minute = 40, stamp.second = 30;
  // In the local pass both calls have to apply the same time zone rule. If only one of them did,
  // the result would be off by the zone's offset.
  for (bool local : {false, true}) {
    ASSERT_TRUE(file.SetStamps(nullptr, nullptr, &stamp, local));
    FileStamp got;
    ASSERT_TRUE(file.GetStamps(nullptr, nullptr, &got, local));
    EXPECT_EQ(got, stamp) << local;
  }
}

TEST_F(FileTest, FileIsAStream) {
  // The length of 7 covers four byte values and "xyz"; the escape \x04 ends before the x, as that
  // is no hex digit.
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"s.bin"), std::string("\x01\x02\x03\x04xyz", 7)));
  for (uint32_t mode : {0u, uint32_t{kOpenInMemory}}) {
    File file;
    ASSERT_EQ(file.Open(folder_.Narrow(L"s.bin"), kOpenExisting | mode), kFileOk);
    // Reading through the base class checks what code sees that knows only a StreamReader.
    StreamReader& reader = file;
    uint16_t word = 0;
    ASSERT_TRUE(reader.PeekWord16(word));
    // The low byte comes first: 01 02 is read as 0x0201. Peeking leaves the position at 0.
    EXPECT_EQ(word, 0x0201);
    EXPECT_EQ(reader.Position(), 0);
    // There is no byte before the start, so the answer is 0.
    EXPECT_EQ(reader.PreviousByte(), 0);
    ASSERT_TRUE(reader.SeekAbsolute(3));
    EXPECT_EQ(reader.CurrentByte(), 0x04);
    // The two bytes before position 3 are 02 03, which gives 0x0302.
    EXPECT_EQ(reader.PreviousWord16(), 0x0302);
    EXPECT_EQ(reader.Remaining(), 4);
    // Position 8 lies past the 7 bytes; the refused seek leaves the position at 3. Position 7, the
    // end itself, is allowed but has no data.
    EXPECT_FALSE(reader.SeekAbsolute(8));
    EXPECT_EQ(reader.Position(), 3);
    ASSERT_TRUE(reader.SeekAbsolute(7));
    EXPECT_FALSE(reader.HasData());
    uint8_t byte = 0;
    EXPECT_FALSE(reader.PeekByte(byte));

    MemoryStream copy;
    // Copies 3 bytes from offset 4, the "xyz" at the end. From offset 5 the range would reach 8
    // and is refused.
    ASSERT_TRUE(file.CopyTo(copy, 4, 3));
    EXPECT_EQ(copy.Position(), 3);
    EXPECT_FALSE(file.CopyTo(copy, 5, 3));
  }
}

TEST_F(FileTest, CopyMoveDeleteAndAttributes) {
  const String a = folder_.Narrow(L"a.txt"), b = folder_.Narrow(L"b.txt"), c = folder_.Narrow(L"c.txt");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"a.txt"), "A"));
  // The last argument has opposite senses in the two calls: true makes CopyFileTo refuse an
  // existing target, but lets MoveFileTo replace it.
  EXPECT_TRUE(CopyFileTo(a, b, true));
  EXPECT_FALSE(CopyFileTo(a, b, true));
  EXPECT_TRUE(MoveFileTo(b, c, false));
  EXPECT_FALSE(FileExists(b));
  EXPECT_EQ(ReadWholeFile(folder_.WideOf(L"c.txt")), "A");
  EXPECT_FALSE(MoveFileTo(a, c, false));
  EXPECT_TRUE(MoveFileTo(a, c, true));
  EXPECT_TRUE(DeleteFileAt(c));
  EXPECT_FALSE(DeleteFileAt(c));

  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"a.txt"), "A"));
  // A failure is -1, which has each bit set. Testing a single attribute bit on it would say yes,
  // so callers have to look for -1 first.
  EXPECT_EQ(ReadAttributes(folder_.Narrow(L"missing")), -1);
  EXPECT_EQ(ReadAttributes(String()), -1);
  // The second argument holds the bits to set and the third those to clear.
  EXPECT_TRUE(ChangeAttributes(a, FILE_ATTRIBUTE_HIDDEN, 0));
  EXPECT_TRUE(ReadAttributes(a) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(ChangeAttributes(a, 0, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(ReadAttributes(a) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(IsFolder(folder_.Narrow()));
  EXPECT_FALSE(IsFolder(a));
}

TEST_F(FileTest, DirectoriesAreMadeWithTheirParentsAndRemovedWithRules) {
  const String deep = folder_.Narrow(L"one\\two");
  ASSERT_FALSE(IsFolder(folder_.Narrow(L"one")));
  EXPECT_TRUE(MakeDirectories(deep));
  EXPECT_TRUE(IsFolder(folder_.Narrow(L"one")));
  EXPECT_TRUE(IsFolder(deep));
  // A folder that already exists is a success, with or without a backslash at the end.
  EXPECT_TRUE(MakeDirectories(deep + "\\"));

  EXPECT_FALSE(MakeDirectories(String()));
  EXPECT_EQ(::GetLastError(), 267u);

  // Drive roots are refused whether or not they carry the UTF-8 marker.
  for (const char* root : {"C:\\", "C:", "|C:\\", "|C:"}) {
    ::SetLastError(0);
    // The last error was just set to 0, so the code checked next must come from this call.
    EXPECT_FALSE(RemoveFolder(root)) << root;
    EXPECT_EQ(::GetLastError(), 161u) << root;
  }
  const String markedDeep = ToMarkedUtf8(folder_.Narrow(L"m\\n"));
  EXPECT_TRUE(MakeDirectories(markedDeep));
  EXPECT_TRUE(IsFolder(folder_.Narrow(L"m\\n")));
  // The inner folder goes first, because a folder that is not empty is refused.
  EXPECT_TRUE(RemoveFolder(markedDeep));
  EXPECT_TRUE(RemoveFolder(ToMarkedUtf8(folder_.Narrow(L"m"))));
  EXPECT_FALSE(RemoveFolder(folder_.Narrow(L"nowhere")));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(RemoveFolder(folder_.Narrow(L"one")));  // not empty
  EXPECT_TRUE(RemoveFolder(deep + "\\"));
  EXPECT_FALSE(IsFolder(deep));
}

TEST_F(FileTest, WorkingFolderAndShortNames) {
  const String before = WorkingFolder();
  ASSERT_TRUE(SetWorkingFolder(folder_.Narrow()));
  EXPECT_TRUE(WorkingFolder().EqualsIgnoreCase(folder_.Narrow()));
  // Set back at once, because the temporary folder could not be deleted while it is the working
  // folder.
  ASSERT_TRUE(SetWorkingFolder(before));
  const String longName = folder_.Narrow(L"a long file name.text");
  ASSERT_TRUE(WriteWholeFile(folder_.WideOf(L"a long file name.text"), ""));
  // The short form itself is not compared, since a volume can have short names turned off.
  EXPECT_FALSE(ShortPath(longName).IsEmpty());
  // For a path that does not exist, the input comes back unchanged.
  EXPECT_EQ(ShortPath(folder_.Narrow(L"none")), folder_.Narrow(L"none"));
}

TEST_F(FileTest, DriveInformation) {
  // The mask picks out the two bits of interest, so other bits in the answer do not matter.
  EXPECT_EQ(DriveKind('C') & (kDriveExists | kDriveFixed), kDriveExists | kDriveFixed);
  EXPECT_TRUE(DriveExists('c'));
  const char missing = MissingDriveLetter();
  EXPECT_EQ(DriveKind(missing), 0u);
  EXPECT_FALSE(DriveExists(missing));
  EXPECT_GT(DriveFreeSpace(folder_.Narrow()), 0);
  EXPECT_GT(DriveClusterSize(folder_.Narrow()), 0);
  // A full drive would give 0, so -1 is kept for a drive that cannot be asked.
  EXPECT_EQ(DriveFreeSpace(String::Formatted("%c:\\", missing)), -1);
}

}  // namespace
}  // namespace lk
