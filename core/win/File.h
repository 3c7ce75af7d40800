// File: one open file of the installer or the uninstaller.
//
// Open takes one flag word (creation mode, access, sharing, retries, memory
// mode, temporary files) and returns a file error code (core/FileError.h).
// Paths follow the marked-text convention: "|" + UTF-8 for what the ANSI
// code page cannot hold; every call goes through the wide system functions.
// Failing operations return false and leave a readable reason in
// LastErrorText(); only a "required" open ends the program.
#pragma once

#include <cstdint>

#include "core/FileStamp.h"
#include "core/Stream.h"
#include "core/String.h"

namespace lk {

/// Flag bits of File::Open.
enum FileOpenFlags : uint32_t {
  kOpenOrCreate = 0x0,           ///< creation: open or create
  kOpenExisting = 0x1,           ///< creation: open existing only
  kCreateNew = 0x2,              ///< creation: create new only
  kCreateAlways = 0x3,           ///< creation: create or truncate
  kOpenCreationMask = 0x3,
  kOpenNoRead = 0x8,             ///< no read access
  kOpenNoWrite = 0x10,           ///< no write access
  kOpenRequired = 0x20,          ///< a failure is fatal
  kOpenRetryOnce = 0x40,         ///< after the first failure wait 150 ms and try again
  kOpenInMemory = 0x80,          ///< map the whole file into memory
  kOpenShareRead = 0x100,        ///< share reading with others
  kOpenShareWrite = 0x200,       ///< share writing with others
  kOpenAppend = 0x400,           ///< position at the end after opening
  kOpenTestOnly = 0x800,         ///< close again at once (existence and access test)
  kOpenNoSharingRetry = 0x1000,  ///< do not retry on a sharing violation
  kOpenWidePath = 0x2000,        ///< the path String holds UTF-16 text
  kOpenMayRename = 0x4000,       ///< also the right to rename it (RenameOpen)
  /// Temporary-file kinds in the top three bits.
  kTempInTempFolder = 0x20000000,    ///< new unique file in the temporary folder
  kTempInGivenFolder = 0x40000000,   ///< new unique file in the folder given as path
  kTempFixedName = 0x60000000,       ///< the given name in the temporary folder
  kTempInFolderOfPath = 0x80000000,  ///< new unique file in the folder of the path
  kTempWithExtension = 0xA0000000,   ///< new unique temporary file with the path as extension
  kTempKindMask = 0xE0000000,
};

/// The attributes Open passes when the caller names none (FILE_ATTRIBUTE_NORMAL).
constexpr uint32_t kNormalFileAttributes = 128;

/// Windows file times (100 ns units since 1601, UTC) of one file.
struct FileTimes {
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;
};

/// An open file, readable and writable as a Stream. The Stream positions
/// are 32-bit; Seek, Position64 and Length reach beyond 2 GiB.
class File : public Stream {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override { Close(); }

  /// Opens (closing first when open); returns 0 or a file error code.
  int Open(const String& path, uint32_t flags = 0, uint32_t attributes = kNormalFileAttributes);
  /// Unmaps the view, writes back changed memory content, closes the handle
  /// and clears the access flags. False when the write-back failed.
  bool Close();
  bool IsOpen() const;

  /// Reads exactly n bytes; fails on a short read ("Read past end of file").
  bool ReadExact(void* buffer, int32_t n) override;
  /// Reads up to n bytes; returns the count read (0 on failure or at the end).
  int32_t ReadUpTo(void* buffer, int32_t n) override;
  /// Writes n bytes in pieces of at most 1 MiB.
  bool Write(const void* buffer, int32_t n) override;
  bool Write(const String& bytes) { return Write(bytes.Data(), bytes.Length()); }
  /// Reads count bytes from start into out; only when start + count <= length.
  bool ReadRange(int64_t start, int32_t count, String& out);
  /// Reads exactly n bytes at `offset` of a file that is not in memory, by
  /// a positioned read: several threads may read one handle at once this
  /// way (the position it leaves behind is not to be relied on). Leaves no
  /// error text, so threads share nothing.
  bool ReadExactAt(int64_t offset, void* buffer, int32_t n) const;
  /// Copies count bytes from start to another stream, in pieces of 4,096 bytes.
  bool CopyTo(StreamWriter& target, int64_t start, int64_t count);

  bool PeekByte(uint8_t& out) override;
  bool PeekWord16(uint16_t& out) override;
  uint8_t CurrentByte() override;
  uint8_t PreviousByte() override;
  uint16_t PreviousWord16() override;
  /// The position, clipped to 32 bits (-1 when the file is not open).
  int32_t Position() const override;
  /// Moves within the content only: false unless 0 <= pos <= length.
  bool SeekAbsolute(int32_t pos) override;
  bool HasData() const override;
  int64_t Remaining() const override;

  /// Moves to a 64-bit position (a file, unlike memory content, may be
  /// positioned beyond its end before a write).
  bool Seek(int64_t position);
  bool SeekFromEnd(int64_t delta);
  /// The position, or -1 when the file is not open.
  int64_t Position64() const;
  /// The length (found by seeking to the end and back), or -1.
  int64_t Length() const;
  /// Cuts the file (or the memory content) at the current position.
  bool Truncate();

  /// Renames the open file (opened with kOpenMayRename) to the full path
  /// `target`, replacing a file there, through its handle: no second open
  /// by name. False, with nothing changed, when the system refuses or the
  /// path has a form this cannot name (the caller then renames by path).
  bool RenameOpen(const String& target);

  bool GetTimes(FileTimes& times);
  /// Sets the times; a zero member leaves that time unchanged.
  bool SetTimes(const FileTimes& times);
  /// The times as stamps, converted to local time when local is set; a null
  /// pointer skips that time.
  bool GetStamps(FileStamp* creation, FileStamp* lastAccess, FileStamp* lastWrite, bool local);
  /// Sets the times from stamps taken as local time when local is set; a
  /// null pointer leaves that time unchanged.
  bool SetStamps(const FileStamp* creation, const FileStamp* lastAccess, const FileStamp* lastWrite,
                 bool local);

  /// The path as given (for temporary files: the path that was made).
  const String& Path() const { return path_; }
  /// The same path as UTF-16.
  const String& WidePath() const { return widePath_; }
  const String& LastErrorText() const { return lastError_; }
  bool InMemory() const { return inMemory_; }
  bool CanRead() const { return mayRead_; }
  bool CanWrite() const { return mayWrite_; }
  /// The content in memory mode (null otherwise or when empty).
  const uint8_t* MemoryData() const;

  /// Tests only: replaces the waits between retries (150 ms after a first
  /// failure with kOpenRetryOnce, 100 ms between sharing-violation retries),
  /// so tests can count them without waiting; null restores Sleep.
  using SleepFunction = void (*)(uint32_t milliseconds);
  static void SetSleepForTesting(SleepFunction sleep);

 private:
  int OpenHandle(uint32_t flags, uint32_t attributes);
  bool MapIntoMemory();
  bool MemoryContentToWritable();
  void SetErrorText(const char* text);
  void SetSystemErrorText();
  // False with the refusal text when the file is not open or the access
  // it was opened with does not allow the operation.
  bool CheckAccess(bool allowed, const char* refusal);
  bool CheckReadable();
  bool CheckWritable();

  void* handle_ = nullptr;
  String path_;
  String widePath_;
  String memory_;  // content once changed in memory mode
  int64_t memoryLength_ = 0;
  int64_t memoryPosition_ = 0;
  String lastError_;
  void* mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
  bool inMemory_ = false;
  bool memoryChanged_ = false;
  bool mayRead_ = false;
  bool mayWrite_ = false;
};

}  // namespace lk
