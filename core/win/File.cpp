/*
 * Wraps one Win32 file handle as a readable and writable stream with three ways of holding
 * content: straight on the handle, as a read-only mapped view, or as a private copy of that view
 * once something is written. Open resolves the path, and OpenHandle opens it with retries and may
 * map it. Reads, writes and seeks then branch on inMemory_, using either memoryPosition_ or the
 * system's file pointer. Changes made in memory reach the disk in Close. Operations that report a
 * reason put it in lastError_, which ReadUpTo clears first so that an empty text afterwards means
 * end of data.
 */
#include "core/win/File.h"

#include <cstddef>
#include <cstring>

#include "core/Fatal.h"
#include "core/FileError.h"
#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"

namespace lk {

namespace {

constexpr int32_t kWritePiece = 1 << 20;
constexpr int32_t kCopyPiece = 4096;
constexpr int kSharingRetries = 5;
constexpr DWORD kRetryOnceDelay = 150;
constexpr DWORD kSharingRetryDelay = 100;

void SystemSleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
// One pointer for the whole process: replacing it changes the retry waits of every File object,
// not just one.
File::SleepFunction sleepFunction = SystemSleep;

HANDLE H(void* handle) { return static_cast<HANDLE>(handle); }

// Two values mean "no handle": null is what an unopened or closed File holds, and
// INVALID_HANDLE_VALUE is what CreateFileW returns on failure.
bool HasHandle(void* handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

FILETIME ToFileTime(uint64_t t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// Joining the halves also avoids reading a FILETIME, which is only 4-byte aligned, through a
// 64-bit pointer.
uint64_t FromFileTime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The creation disposition of the low two flag bits.
DWORD Disposition(uint32_t flags) {
  switch (flags & kOpenCreationMask) {
    case kOpenExisting: return OPEN_EXISTING;
    case kCreateNew: return CREATE_NEW;
    case kCreateAlways: return CREATE_ALWAYS;
    // The mask leaves four values, so this branch is reached by kOpenOrCreate (0) alone.
    default: return OPEN_ALWAYS;
  }
}

DWORD ShareMode(uint32_t flags) {
  bool read = flags & kOpenShareRead;
  bool write = flags & kOpenShareWrite;
  // A handle that cannot do one thing does not mind others doing it.
  if ((flags & kOpenNoRead) && write) read = true;
  // For example, kOpenNoWrite with kOpenShareRead yields FILE_SHARE_READ and FILE_SHARE_WRITE, so
  // a reader can open a file that another process holds open for writing. With neither share flag
  // set the result stays 0 and the open is exclusive.
  if ((flags & kOpenNoWrite) && read) write = true;
  return (read ? FILE_SHARE_READ : 0) | (write ? FILE_SHARE_WRITE : 0);
}

// A path the wide call would read differently from its text: a zero
// inside it ends the name early (so another file would open), and UTF-16
// text of an odd byte count has no terminator where one is looked for.
bool IsUnusablePath(const String& path, bool wide) {
  // Wide text is searched by 16-bit unit, since single zero bytes are normal there: the letter A
  // is stored as 41 00.
  if (wide) return path.Length() % 2 != 0 || path.FindWideUnit(0) >= 0;
  return path.FindByte(0) >= 0;
}

// A path without a drive letter, such as a network path, counts as not missing.
bool DriveOfPathMissing(const String& path) {
  char letter = DriveLetter(path);
  return letter != 0 && !DriveExists(letter);
}

// Builds the path of a temporary-file kind; false when no name could be made.
bool TemporaryPath(uint32_t kind, const String& given, String& path) {
  switch (kind) {
    case kTempInTempFolder: return MakeTempFileName(path);
    case kTempInGivenFolder: return MakeTempFileName(path, given);
    case kTempFixedName:
      path = JoinPath(TemporaryFolder(), given);
      return !given.IsEmpty();
    case kTempInFolderOfPath: return MakeTempFileName(path, FolderPart(given));
    case kTempWithExtension: return MakeTempFileName(path, String(), given, false, 500);
    default: return false;
  }
}

}  // namespace

void File::SetSleepForTesting(SleepFunction sleep) { sleepFunction = sleep ? sleep : SystemSleep; }

bool File::IsOpen() const { return HasHandle(handle_); }

// Until the first change the content is the mapped view, afterwards the private copy. The pointer
// must therefore be fetched again after a Write, Truncate or Close.
const uint8_t* File::MemoryData() const {
  if (!inMemory_) return nullptr;
  return memoryChanged_ ? reinterpret_cast<const uint8_t*>(memory_.Data()) : view_;
}

void File::SetErrorText(const char* text) { lastError_ = text; }

// Has to run directly after the failed system call, because it reads the thread's last error.
void File::SetSystemErrorText() {
  lastError_ = win::LastErrorText();
  if (lastError_.IsEmpty()) lastError_.Format("Windows error %lu", static_cast<unsigned long>(::GetLastError()));
}

// Works in three steps: settle path_ and widePath_, open the handle, and on failure turn the code
// into text. The system's last error is still that of the failed open when this returns, so a
// caller can add details of its own.
int File::Open(const String& path, uint32_t flags, uint32_t attributes) {
  Close();
  lastError_.Clear();
  const uint32_t kind = flags & kTempKindMask;
  // From here on path_ is marked text and widePath_ is UTF-16, whichever form the caller passed.
  // The first serves messages and the drive test, the second the system calls.
  String given = (flags & kOpenWidePath) ? WideToMarked(path) : path;
  int code = kFileOk;
  if (IsUnusablePath(path, (flags & kOpenWidePath) != 0)) {
    path_ = given;
    code = kFileInvalidName;
    ::SetLastError(ERROR_INVALID_NAME);
  } else if (kind == 0) {
    if (path.IsEmpty()) code = kFileInvalidName;
    path_ = given;
    widePath_ = (flags & kOpenWidePath) ? path : MarkedToWide(path);
  } else {
    // These kinds override the caller's creation bits, so a file already present under the
    // generated name does not make the open fail. kTempFixedName and kTempWithExtension keep the
    // bits the caller gave.
    if (kind == kTempInTempFolder || kind == kTempInGivenFolder || kind == kTempInFolderOfPath)
      flags = (flags & ~kOpenCreationMask) | kCreateAlways;
    String made;
    if (TemporaryPath(kind, given, made)) {
      path_ = made;
      widePath_ = MarkedToWide(made);
    } else {
      path_ = given;
      code = given.IsEmpty() && kind == kTempFixedName ? kFileInvalidName
                                                       : FileErrorFromSystem(::GetLastError());
    }
  }
  if (code == kFileOk) code = OpenHandle(flags, attributes);
  if (code == kFileOk) return code;
  // Kept for the caller's message: the text below may allocate, and the
  // allocator may touch the last error.
  const DWORD error = ::GetLastError();
  SetErrorText(FileErrorText(code));
  ::SetLastError(error);
  if (flags & kOpenRequired)
    FatalF("Failed to open required file:\r\n%s\r\n\r\n%s", path_.c_str(), lastError_.c_str());
  return code;
}

// Opens widePath_ and returns a file error code. The access flags and handle_ are set only after
// CreateFileW succeeds, so a failed open leaves the object closed.
int File::OpenHandle(uint32_t flags, uint32_t attributes) {
  const bool wantRead = !(flags & kOpenNoRead);
  const bool wantWrite = !(flags & kOpenNoWrite);
  const DWORD access =
      (wantRead ? GENERIC_READ : 0) | (wantWrite ? GENERIC_WRITE : 0) | ((flags & kOpenMayRename) ? DELETE : 0);
  HANDLE h = INVALID_HANDLE_VALUE;
  int sharingRetries = 0;
  for (int attempt = 0;; ++attempt) {
    h = ::CreateFileW(widePath_.WideW(), access, ShareMode(flags), nullptr, Disposition(flags),
                      attributes, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    DWORD error = ::GetLastError();
    // This wait applies to whatever error came first and does not use up a sharing retry. With
    // both kinds active and a file that stays locked, there are 7 open calls: the first, one after
    // 150 ms, and five more after 100 ms each, 650 ms of waiting in all.
    if ((flags & kOpenRetryOnce) && attempt == 0) {
      sleepFunction(kRetryOnceDelay);
      continue;
    }
    if (error == ERROR_SHARING_VIOLATION && !(flags & kOpenNoSharingRetry) &&
        sharingRetries < kSharingRetries) {
      ++sharingRetries;
      sleepFunction(kSharingRetryDelay);
      continue;
    }
    OpenFailureContext context;
    // The drive test only words the message of a failed open; an open that
    // only tests for the file has no message, and the test is costly.
    if ((error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) && !(flags & kOpenTestOnly))
      context.driveMissing = DriveOfPathMissing(path_);
    // Access denied does not say why, so the read-only attribute is looked up to give a more exact
    // error. INVALID_FILE_ATTRIBUTES has all bits set and would pass the bit test, hence the
    // separate comparison.
    if (error == ERROR_ACCESS_DENIED && wantWrite) {
      DWORD attributesNow = ::GetFileAttributesW(widePath_.WideW());
      context.writeToReadOnly =
          attributesNow != INVALID_FILE_ATTRIBUTES && (attributesNow & FILE_ATTRIBUTE_READONLY);
    }
    // The caller may add the system's own text for the original error.
    ::SetLastError(error);
    return FileErrorFromSystem(error, context);
  }
  handle_ = h;
  mayRead_ = wantRead;
  mayWrite_ = wantWrite;
  // Mapping needs handle_ to be set already. When it fails, Close undoes whatever part was done,
  // and the error is saved around it because Close makes system calls of its own.
  if ((flags & kOpenInMemory) && !MapIntoMemory()) {
    DWORD error = ::GetLastError();
    Close();
    ::SetLastError(error);
    return kFileReadIntoMemoryFailed;
  }
  // Comes after the mapping, so that in memory mode it moves memoryPosition_ and not the file
  // pointer.
  if (flags & kOpenAppend) SeekFromEnd(0);
  if (flags & kOpenTestOnly) Close();
  return kFileOk;
}

// Leaves cleanup to the caller: on a late failure inMemory_ and mapping_ may already be set, and
// OpenHandle calls Close to reset them. The size limit also makes the later casts of memoryLength_
// to int32_t lossless.
bool File::MapIntoMemory() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(H(handle_), &size)) return false;
  // The whole file has to fit one view of a 32-bit address space.
  if (size.QuadPart > 0x7FFFFFFF) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  inMemory_ = true;
  memoryLength_ = size.QuadPart;
  memoryPosition_ = 0;
  // An empty file cannot be mapped, and needs no view.
  if (memoryLength_ == 0) return true;
  // A read-only mapping needs a handle with read access, so kOpenNoRead together with
  // kOpenInMemory fails here for a file that is not empty.
  mapping_ = ::CreateFileMappingW(H(handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping_) return false;
  view_ = static_cast<const uint8_t*>(::MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  return view_ != nullptr;
}

// Copies on first change: the view is mapped for reading only, and writing through it would fault.
// Later calls return at once, so earlier changes are not overwritten by the view. Once
// memoryChanged_ is set, memory_ holds the content and its length equals memoryLength_.
bool File::MemoryContentToWritable() {
  if (memoryChanged_) return true;
  memory_.Assign(view_, static_cast<int32_t>(memoryLength_));
  memoryChanged_ = true;
  return true;
}

// Can be called repeatedly and on a File that was never opened. The object ends up closed even
// when the write-back fails, and the changes are then gone. The destructor drops the result, so a
// caller who must know whether the data reached the disk has to call this itself.
bool File::Close() {
  bool ok = true;
  // The view and mapping go first because Windows refuses to shorten a file that still has a
  // mapped section, which would make the SetEndOfFile below fail.
  if (view_) ::UnmapViewOfFile(view_);
  view_ = nullptr;
  if (mapping_) ::CloseHandle(mapping_);
  mapping_ = nullptr;
  if (inMemory_ && memoryChanged_ && mayWrite_ && HasHandle(handle_)) {
    // Memory mode keeps changes in memory; they reach the file on closing.
    inMemory_ = false;
    LARGE_INTEGER zero{};
    // With inMemory_ now false, Write takes its disk path and sends memory_ to the handle. Content
    // is written from position 0 and the file is then cut there: a 100-byte file whose content
    // shrank to 60 bytes ends at 60.
    ok = ::SetFilePointerEx(H(handle_), zero, nullptr, FILE_BEGIN) && Write(memory_) &&
         ::SetEndOfFile(H(handle_));
    if (!ok && lastError_.IsEmpty()) SetSystemErrorText();
  }
  if (HasHandle(handle_)) ::CloseHandle(H(handle_));
  // The path and lastError_ are kept, so both can still be asked for after closing.
  handle_ = nullptr;
  memory_.Clear();
  memoryLength_ = memoryPosition_ = 0;
  inMemory_ = memoryChanged_ = mayRead_ = mayWrite_ = false;
  return ok;
}

// Tests for an open file first: Close clears the access flags, so a closed file would otherwise be
// reported as an access refusal.
bool File::CheckAccess(bool allowed, const char* refusal) {
  if (!HasHandle(handle_)) {
    SetErrorText("File not open");
    return false;
  }
  if (!allowed) {
    SetErrorText(refusal);
    return false;
  }
  return true;
}

bool File::CheckReadable() { return CheckAccess(mayRead_, "Read access denied"); }
bool File::CheckWritable() { return CheckAccess(mayWrite_, "Write access denied"); }

// A request for zero bytes succeeds before any other check, even with a null buffer or a closed
// file. After a short read the buffer is partly filled and the position has moved on, so a caller
// that wants to retry must seek back.
bool File::ReadExact(void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0) {
    lastError_.Format("Illegal block size %d", n);
    return false;
  }
  if (!buffer) {
    SetErrorText("read(NULL)");
    return false;
  }
  if (!CheckReadable()) return false;
  if (ReadUpTo(buffer, n) == n) return true;
  // ReadUpTo leaves the system's text when the read itself failed.
  if (lastError_.IsEmpty()) SetErrorText("Read past end of file");
  return false;
}

// Stops at n bytes, at the end of the data, or at a failed read. If a disk read fails after some
// bytes arrived, the count so far is returned, and only lastError_ tells this from the end of the
// file.
int32_t File::ReadUpTo(void* buffer, int32_t n) {
  if (n <= 0) {
    lastError_.Format("Illegal block size %d", n);
    return 0;
  }
  if (!buffer) {
    SetErrorText("NULL block pointer");
    return 0;
  }
  if (!CheckReadable()) return 0;
  lastError_.Clear();
  if (inMemory_) {
    int64_t available = memoryLength_ - memoryPosition_;
    // With length 10 and position 8, a request for 4 bytes has 2 available, so 2 are copied and
    // the position becomes 10. The next call returns 0.
    int32_t count = available < n ? static_cast<int32_t>(available < 0 ? 0 : available) : n;
    if (count > 0) {
      const uint8_t* data = MemoryData();
      for (int32_t i = 0; i < count; ++i) static_cast<uint8_t*>(buffer)[i] = data[memoryPosition_ + i];
      memoryPosition_ += count;
    }
    return count;
  }
  int32_t total = 0;
  // ReadFile may deliver less than asked without being at the end. Only a successful read of 0
  // bytes means the end.
  while (total < n) {
    DWORD got = 0;
    if (!::ReadFile(H(handle_), static_cast<uint8_t*>(buffer) + total, static_cast<DWORD>(n - total), &got,
                    nullptr)) {
      SetSystemErrorText();
      return total;
    }
    if (got == 0) break;
    total += static_cast<int32_t>(got);
  }
  return total;
}

// On disk a failure may leave part of the data written and the file pointer advanced. In memory
// mode the length check comes before any byte is stored, so a refused write leaves content and
// position as they were.
bool File::Write(const void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0) {
    SetErrorText("Illegal block size");
    return false;
  }
  if (!buffer) {
    SetErrorText("NULL block pointer");
    return false;
  }
  if (!CheckWritable()) return false;
  if (inMemory_) {
    MemoryContentToWritable();
    int64_t end = memoryPosition_ + n;
    // The sum is taken in 64 bits, so it cannot wrap before the test. The limit is the largest
    // length an int32_t can hold, which is what memory_ uses.
    if (end > 0x7FFFFFFF) {
      SetErrorText("Not all data could be written");
      return false;
    }
    // Seek keeps the position within the content, so a write only extends.
    if (end > memory_.Length()) memory_.SetLength(static_cast<int32_t>(end));
    char* data = memory_.Data();
    for (int32_t i = 0; i < n; ++i) data[memoryPosition_ + i] = static_cast<const char*>(buffer)[i];
    memoryPosition_ = end;
    if (end > memoryLength_) memoryLength_ = end;
    return true;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  for (int32_t done = 0; done < n;) {
    // A write of 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
    DWORD piece = static_cast<DWORD>(n - done < kWritePiece ? n - done : kWritePiece);
    DWORD wrote = 0;
    if (!::WriteFile(H(handle_), bytes + done, piece, &wrote, nullptr)) {
      SetSystemErrorText();
      return false;
    }
    if (wrote == 0) {
      // Nothing more fits: the call succeeded, so the last error is stale
      // and would name some earlier failure.
      ::SetLastError(ERROR_DISK_FULL);
      SetErrorText("Not all data could be written");
      return false;
    }
    // A short write goes on with the rest: the next call either writes it
    // or fails with the real reason.
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

// Builds the rename request by hand and passes it to the native call on the open handle. A false
// return leaves lastError_ as it was, and after a successful rename path_ and widePath_ still hold
// the old name.
bool File::RenameOpen(const String& target) {
  // The native call (every version since NT) takes an NT path: the full
  // path behind "\??\", a network path as "\??\UNC\server\share".
  using SetInformationFn = LONG(WINAPI*)(HANDLE, void* status, void* info, ULONG length, int kind);
  constexpr int kFileRenameInformation = 10;
  static const auto set = reinterpret_cast<SetInformationFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
  constexpr DWORD kUnits = 1024;
  struct {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    // The longer prefix has 8 units and the full path fewer than kUnits, so prefix and path fit
    // together.
    wchar_t FileName[kUnits + 8];
  } info{};
  wchar_t full[kUnits];
  const DWORD n = ::GetFullPathNameW(MarkedToWide(target).WideW(), kUnits, full, nullptr);
  // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small, so n
  // is the text's length only below kUnits. At least 3 units are required because the tests below
  // look at full[0] to full[2].
  if (set == nullptr || !HasHandle(handle_) || n < 3 || n >= kUnits) return false;
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\??\\";
  if (full[0] == L'\\') {
    // "\\?\" and "\\.\" paths are left to the caller.
    if (full[1] != L'\\' || full[2] == L'?' || full[2] == L'.') return false;
    rest = full + 2;
    prefix = L"\\??\\UNC\\";
  } else if (full[1] != L':') {
    return false;
  }
  // For C:\a.txt, n is 8 and nothing is skipped: 4 prefix units and 8 path units make 12, a
  // FileNameLength of 24 bytes. For \\srv\x\f, n is 9 and the two leading backslashes are skipped,
  // so 8 and 7 units make 15.
  const size_t head = ::lstrlenW(prefix), tail = n - static_cast<size_t>(rest - full);
  std::memcpy(info.FileName, prefix, head * sizeof(wchar_t));
  std::memcpy(info.FileName + head, rest, tail * sizeof(wchar_t));
  info.ReplaceIfExists = TRUE;
  info.FileNameLength = static_cast<ULONG>((head + tail) * sizeof(wchar_t));
  ULONG_PTR status[2] = {};
  // The size passed covers the fields before the name plus the bytes in use, not the whole buffer.
  // The name needs no terminator because its length is given. Native status codes of zero or above
  // mean success.
  return set(H(handle_), status, &info, static_cast<ULONG>(offsetof(decltype(info), FileName) + info.FileNameLength),
             kFileRenameInformation) >= 0;
}

// Touches no member, not even lastError_, which is what lets several threads call it on one File.
// Memory mode is refused. A range that runs past the end returns false, possibly with part of the
// buffer filled.
bool File::ReadExactAt(int64_t offset, void* buffer, int32_t n) const {
  if (inMemory_ || !HasHandle(handle_) || offset < 0 || n < 0) return false;
  for (int32_t done = 0; done < n;) {
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
    // 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset + done));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset + done) >> 32);
    DWORD got = 0;
    if (!::ReadFile(H(handle_), static_cast<uint8_t*>(buffer) + done, static_cast<DWORD>(n - done), &got, &at) ||
        got == 0)
      return false;
    done += static_cast<int32_t>(got);
  }
  return true;
}

bool File::ReadRange(int64_t start, int32_t count, String& out) {
  int64_t length = Length();
  if (start < 0 || count < 0 || length < 0 || start + count > length) {
    SetErrorText("Read past end of file");
    return false;
  }
  // Reading into a local string and swapping at the end keeps out unchanged on failure. On success
  // the position is left behind the range, except that a count of 0 does not move it.
  String bytes;
  if (count > 0 && (!Seek(start) || !ReadExact(bytes.SetLength(count), count))) return false;
  out.Swap(bytes);
  return true;
}

// Leaves the position at start + count on success. When a later piece fails, the target already
// holds the earlier ones. A count of 10,000 is copied as 4,096, 4,096 and 1,808 bytes.
bool File::CopyTo(StreamWriter& target, int64_t start, int64_t count) {
  if (count < 0 || !Seek(start)) {
    if (count < 0) lastError_.Format("Illegal block size %d", static_cast<int32_t>(count));
    return false;
  }
  uint8_t piece[kCopyPiece];
  while (count > 0) {
    int32_t n = count < kCopyPiece ? static_cast<int32_t>(count) : kCopyPiece;
    if (!ReadExact(piece, n)) return false;
    if (!target.Write(piece, n)) {
      SetErrorText("Not all data could be written");
      return false;
    }
    count -= n;
  }
  return true;
}

bool File::Seek(int64_t position) {
  if (!HasHandle(handle_)) {
    SetErrorText("File not open");
    return false;
  }
  if (inMemory_) {
    // The end itself is allowed, so that writing can append. Write relies on this bound: a
    // position past the content would leave a gap of unset bytes when it extends memory_.
    if (position < 0 || position > memoryLength_) return false;
    memoryPosition_ = position;
    return true;
  }
  if (position < 0) return false;
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (::SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN)) return true;
  SetSystemErrorText();
  return false;
}

// The delta is added to the length, so going back takes a negative value: -10 in a 100-byte file
// moves to 90. A positive one is refused in memory mode but allowed on disk.
bool File::SeekFromEnd(int64_t delta) {
  int64_t length = Length();
  return length >= 0 && Seek(length + delta);
}

int64_t File::Position64() const {
  if (!HasHandle(handle_)) return -1;
  if (inMemory_) return memoryPosition_;
  LARGE_INTEGER zero{}, now;
  // A move by zero from the current place changes nothing and reports the position.
  if (!::SetFilePointerEx(H(handle_), zero, &now, FILE_CURRENT)) return -1;
  return now.QuadPart;
}

// On disk this moves the shared file pointer to the end and back, although the method is const. No
// other thread may be using the handle's position meanwhile.
int64_t File::Length() const {
  if (!HasHandle(handle_)) return -1;
  if (inMemory_) return memoryLength_;
  LARGE_INTEGER zero{}, now, end;
  if (!::SetFilePointerEx(H(handle_), zero, &now, FILE_CURRENT)) return -1;
  if (!::SetFilePointerEx(H(handle_), zero, &end, FILE_END)) return -1;
  ::SetFilePointerEx(H(handle_), now, nullptr, FILE_BEGIN);
  return end.QuadPart;
}

int32_t File::Position() const {
  int64_t position = Position64();
  // A position of 3 GiB is reported as 0x7FFFFFFF, so this value cannot be used to return there.
  // Position64 and Seek can.
  return position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(position);
}

// Stricter than Seek for files on disk, where Seek accepts a position past the end.
bool File::SeekAbsolute(int32_t pos) {
  int64_t length = Length();
  if (pos < 0 || length < 0 || pos > length) return false;
  return Seek(pos);
}

bool File::HasData() const {
  int64_t position = Position64();
  return position >= 0 && position < Length();
}

int64_t File::Remaining() const {
  int64_t position = Position64(), length = Length();
  if (position < 0 || length < 0) return -1;
  // A disk file may be positioned past its end, which counts as 0 remaining and not as a negative
  // number.
  return length > position ? length - position : 0;
}

bool File::PeekByte(uint8_t& out) {
  int64_t position = Position64();
  // A read that delivered no byte has not moved the position, so this exit needs no seek back.
  if (position < 0 || ReadUpTo(&out, 1) != 1) return false;
  return Seek(position);
}

bool File::PeekWord16(uint16_t& out) {
  int64_t position = Position64();
  uint8_t bytes[2];
  if (position < 0) return false;
  bool ok = ReadUpTo(bytes, 2) == 2;
  // Seeks back even when the read came up short, because with one byte left ReadUpTo has consumed
  // it.
  Seek(position);
  // The low byte comes first: 34 12 in the file gives 0x1234. When fewer than two bytes are left,
  // out is not touched.
  if (ok) out = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return ok;
}

// Returns 0 for a zero byte as well as at the end or on failure. HasData tells a real zero from
// the end.
uint8_t File::CurrentByte() {
  uint8_t byte = 0;
  return PeekByte(byte) ? byte : 0;
}

// Steps back one byte, reads it and restores the position. At the start of the file there is
// nothing before, and the result is 0.
uint8_t File::PreviousByte() {
  int64_t position = Position64();
  uint8_t byte = 0;
  if (position < 1 || !Seek(position - 1)) return 0;
  if (ReadUpTo(&byte, 1) != 1) byte = 0;
  Seek(position);
  return byte;
}

// Needs two bytes before the position: at position 1 it returns 0, although one byte is there.
uint16_t File::PreviousWord16() {
  int64_t position = Position64();
  uint8_t bytes[2];
  if (position < 2 || !Seek(position - 2)) return 0;
  uint16_t value = ReadUpTo(bytes, 2) == 2 ? static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)) : 0;
  Seek(position);
  return value;
}

// In memory mode only the copy is cut, and the file itself is shortened when Close writes back. On
// disk, a position past the end makes SetEndOfFile lengthen the file instead.
bool File::Truncate() {
  if (!CheckWritable()) return false;
  if (inMemory_) {
    MemoryContentToWritable();
    memory_.TruncateAt(static_cast<int32_t>(memoryPosition_));
    memoryLength_ = memoryPosition_;
    return true;
  }
  if (::SetEndOfFile(H(handle_))) return true;
  SetSystemErrorText();
  return false;
}

bool File::GetTimes(FileTimes& times) {
  FILETIME creation, access, write;
  if (!HasHandle(handle_) || !::GetFileTime(H(handle_), &creation, &access, &write)) {
    if (HasHandle(handle_)) SetSystemErrorText(); else SetErrorText("File not open");
    return false;
  }
  // The results are assigned only after the system call succeeded, so times is unchanged on
  // failure.
  times.creation = FromFileTime(creation);
  times.lastAccess = FromFileTime(access);
  times.lastWrite = FromFileTime(write);
  return true;
}

bool File::SetTimes(const FileTimes& times) {
  if (!HasHandle(handle_)) {
    SetErrorText("File not open");
    return false;
  }
  FILETIME creation = ToFileTime(times.creation), access = ToFileTime(times.lastAccess),
           write = ToFileTime(times.lastWrite);
  // SetFileTime leaves a time alone when its pointer is null, which is how a zero member comes to
  // mean "unchanged".
  if (::SetFileTime(H(handle_), times.creation ? &creation : nullptr, times.lastAccess ? &access : nullptr,
                    times.lastWrite ? &write : nullptr))
    return true;
  SetSystemErrorText();
  return false;
}

bool File::GetStamps(FileStamp* creation, FileStamp* lastAccess, FileStamp* lastWrite, bool local) {
  FileTimes times;
  if (!GetTimes(times)) return false;
  bool ok = true;
  // The combined assignment does not short-circuit, so one time that cannot be converted does not
  // keep the others from being filled in.
  if (creation) ok &= FileStamp::FromFileTime(times.creation, local, *creation);
  if (lastAccess) ok &= FileStamp::FromFileTime(times.lastAccess, local, *lastAccess);
  if (lastWrite) ok &= FileStamp::FromFileTime(times.lastWrite, local, *lastWrite);
  return ok;
}

bool File::SetStamps(const FileStamp* creation, const FileStamp* lastAccess, const FileStamp* lastWrite,
                     bool local) {
  // All members start at zero, so a stamp that is not given stays zero and SetTimes skips it.
  // Every conversion happens before the file is touched, so one bad stamp means no time is
  // changed.
  FileTimes times;
  if ((creation && !creation->ToFileTime(local, times.creation)) ||
      (lastAccess && !lastAccess->ToFileTime(local, times.lastAccess)) ||
      (lastWrite && !lastWrite->ToFileTime(local, times.lastWrite))) {
    SetErrorText(FileErrorText(kFileInvalidParameter));
    return false;
  }
  return SetTimes(times);
}

}  // namespace lk
