/*
 * Wraps the Windows file calls for paths held as marked text. WidePathOf turns a path into UTF-16
 * for the system, and text that comes back passes through WideToMarked. Folder creation is built
 * on the attribute reads, and temporary names are made by reserving a real file and then, if
 * asked, renaming it. The only state kept between calls is the looked-up address of the free-space
 * function. Some functions save or rewrite the thread's last error, so a caller should read it
 * before making another system call.
 */
#include "core/win/FileSystem.h"

#include "core/FileError.h"
#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/win/File.h"
#include "core/win/WinApi.h"

namespace lk {

namespace {

// The pointer is borrowed from the string. In a call such as W(WidePathOf(path)) the temporary
// lives until the full expression ends, so the result must not be stored for later use.
const wchar_t* W(const String& wide) { return wide.WideW(); }

// The root folder of a path ("C:\" or "\\server\share\"), as UTF-16.
String RootOf(const String& path) {
  // Kept in a local because p points into it for the whole scan.
  String wide = WidePathOf(path);
  const wchar_t* p = W(wide);
  String root;
  if (p[0] && p[1] == L':') {
    root.AppendWide(reinterpret_cast<const uint16_t*>(p), 2);
    root.AppendWideUnit('\\');
    return root;
  }
  // Copies up to and including the second backslash after the leading pair: "\\server\share\dir"
  // gives "\\server\share\". If the text ends first, as in "\\server\share", the closing backslash
  // is added after the loop.
  if (p[0] == L'\\' && p[1] == L'\\') {
    int slashes = 0;
    for (int i = 0; p[i]; ++i) {
      root.AppendWideUnit(p[i]);
      if (p[i] == L'\\' && i >= 2 && ++slashes == 2) return root;
    }
    root.AppendWideUnit('\\');
    return root;
  }
  // A path with neither a drive nor a share prefix, such as a relative one, is handed on whole.
  return wide;
}

String BareNoTrailingSlash(const String& path) {
  String p = path;
  p.RemoveLastByte('\\');
  return p;
}

// The length of a path without its "|" marker, for the rules that tell a
// drive root ("C:\\", 3 characters) from a folder below it.
int32_t UnmarkedLength(const String& path) { return path.Length() - (IsMarkedText(path) ? 1 : 0); }

}  // namespace

String WidePathOf(const String& path) { return MarkedToWide(path); }

// Counts without converting when the text is UTF-8. ANSI text has to be converted, because its
// unit count depends on the code page.
int32_t PathUnits(const String& path) {
  if (!IsMarkedText(path)) return AnsiToWide(path.c_str(), path.Length()).WideLength();
  // UTF-8: one unit per sequence, two for the four-byte ones.
  int32_t units = 0;
  // Starts at 1 to skip the marker. Continuation bytes (10xxxxxx) add nothing: C3 A9 counts 1, and
  // a sequence led by F0 counts 2 because it becomes a surrogate pair.
  for (int32_t i = 1; i < path.Length(); ++i) {
    const uint8_t c = path.Bytes()[i];
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

String PathTooLongText(const String& path, int32_t limit) {
  return String::Formatted("Path too long (%d characters; at most %d are supported).",
                           static_cast<int>(PathUnits(path)), static_cast<int>(limit));
}

bool FileExists(const String& path) {
  if (path.IsEmpty()) return false;
  File probe;
  int code = probe.Open(path, kOpenExisting | kOpenNoRead | kOpenNoWrite | kOpenShareRead |
                                  kOpenShareWrite | kOpenTestOnly);
  // A lock or a refusal still proves that something is there, so both count as existing.
  return code == kFileOk || code == kFileLocked || code == kFileAccessDenied;
}

int32_t ReadAttributes(const String& path) {
  if (path.IsEmpty()) return -1;
  DWORD attributes = ::GetFileAttributesW(W(WidePathOf(path)));
  return attributes == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attributes);
}

bool WriteAttributes(const String& path, uint32_t attributes) {
  if (path.IsEmpty()) return false;
  return ::SetFileAttributesW(W(WidePathOf(path)), attributes) != 0;
}

bool ChangeAttributes(const String& path, uint32_t add, uint32_t remove) {
  int32_t old = ReadAttributes(path);
  if (old == -1) return false;
  // Removal is applied last, so a bit in both masks ends up cleared. With old 0x21, add 0x2 and
  // remove 0x1 the result is 0x22.
  uint32_t now = (static_cast<uint32_t>(old) | add) & ~remove;
  if (now == static_cast<uint32_t>(old)) return true;
  return WriteAttributes(path, now);
}

bool IsFolder(const String& path) {
  int32_t attributes = ReadAttributes(path);
  return attributes != -1 && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectories(const String& path) {
  if (path.IsEmpty()) {
    ::SetLastError(winerror::kDirectory);
    return false;
  }
  String folder = path;
  // "C:\" has 3 characters and keeps its backslash, since "C:" would mean the current folder of
  // that drive. "C:\a\" becomes "C:\a".
  if (UnmarkedLength(folder) > 3) folder.RemoveLastByte('\\');
  if (IsFolder(folder)) return true;
  String parent = FolderPart(folder);
  // Parents are made first, by recursion that ends at a root or when FolderPart gives back the
  // same text. The result is ignored because the check at the end decides.
  if (UnmarkedLength(parent) > 3 && parent != folder) MakeDirectories(parent);
  ::CreateDirectoryW(W(WidePathOf(folder)), nullptr);
  // Read before IsFolder, whose own system call could overwrite the creation's error.
  DWORD error = ::GetLastError();
  // Asking for the folder itself, not for the creation's result, makes it a success when another
  // process creates it in the meantime.
  bool exists = IsFolder(folder);
  ::SetLastError(error);
  return exists;
}

bool RemoveFolder(const String& path) {
  String folder = BareNoTrailingSlash(path);
  // The backslash is already gone here, so "C:\" is tested as "C:" with 2 characters, while "C:\a"
  // has 4 and passes.
  if (UnmarkedLength(folder) <= 3) {
    ::SetLastError(winerror::kBadPathName);
    return false;
  }
  if (::RemoveDirectoryW(W(WidePathOf(folder)))) return true;
  if (::GetLastError() == ERROR_FILE_NOT_FOUND) ::SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

bool CopyFileTo(const String& from, const String& to, bool failIfExists) {
  return ::CopyFileW(W(WidePathOf(from)), W(WidePathOf(to)), failIfExists) != 0;
}

bool MoveFileTo(const String& from, const String& to, bool replaceExisting) {
  // Copying is allowed so that a file can move to another volume, where a plain rename fails.
  DWORD flags = MOVEFILE_COPY_ALLOWED | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  return ::MoveFileExW(W(WidePathOf(from)), W(WidePathOf(to)), flags) != 0;
}

bool DeleteFileAt(const String& path) { return ::DeleteFileW(W(WidePathOf(path))) != 0; }

String TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  // With too small a buffer the call returns the size it needs, which is above MAX_PATH, and the
  // buffer holds no usable text.
  if (n == 0 || n > MAX_PATH) return String();
  String folder = WideToMarked(reinterpret_cast<const uint16_t*>(buffer), static_cast<int32_t>(n));
  if (!folder.EndsWith('\\')) folder.AppendChar('\\');
  return folder;
}

namespace {

bool SystemTempName(const String& folder, String& result) {
  // GetTempFileNameW writes up to MAX_PATH units whatever the folder's
  // length, so a folder without room for the name is refused here.
  const String wide = WidePathOf(folder);
  if (wide.WideLength() > kMaxTempFolderUnits) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  wchar_t buffer[MAX_PATH + 2];
  // The zero asks the system to pick a unique number and create the empty file, which reserves the
  // name. The caller therefore owns a file on disk, not just a name.
  if (!::GetTempFileNameW(wide.WideW(), L"LKT", 0, buffer)) return false;
  result = WideToMarked(reinterpret_cast<const uint16_t*>(buffer));
  return true;
}

}  // namespace

// Each attempt reserves a name and, if an extension is given, tries to rename the file to it. The
// result is written only on success, and zero attempts simply fail.
bool MakeTempFileName(String& result, const String& folder, const String& extension, bool noFallback,
                      int32_t attempts) {
  const String temp = TemporaryFolder();
  for (int32_t attempt = 0; attempt < attempts; ++attempt) {
    String name;
    if (!SystemTempName(folder.IsEmpty() ? temp : folder, name)) {
      // The second try makes sense only when the caller named a folder. With an empty one the
      // temporary folder has just failed.
      if (folder.IsEmpty() || noFallback || !SystemTempName(temp, name)) return false;
    }
    if (extension.IsEmpty()) {
      result = name;
      return true;
    }
    String renamed = ChangeExtension(name, extension);
    // Replacing is off, so an existing file with the new extension makes the rename fail and is
    // left untouched.
    if (MoveFileTo(name, renamed, false)) {
      result = renamed;
      return true;
    }
    // The reserved file still has its first name; without this each failed attempt would leave an
    // empty file behind.
    DeleteFileAt(name);
  }
  return false;
}

bool SetWorkingFolder(const String& path) {
  return ::SetCurrentDirectoryW(W(WidePathOf(path))) != 0;
}

String WorkingFolder() {
  // Called without a buffer, this returns the size including the terminator; the second call
  // returns the length without it. For "C:\Temp" units is 8, the buffer 16 bytes and n is 7.
  DWORD units = ::GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return String();
  String wide;
  wide.SetLength(static_cast<int32_t>(units) * 2);
  DWORD n = ::GetCurrentDirectoryW(units, reinterpret_cast<wchar_t*>(wide.Data()));
  // n reaches units only if the working folder changed to a longer one between the two calls.
  if (n == 0 || n >= units) return String();
  return WideToMarked(wide.Wide(), static_cast<int32_t>(n));
}

String ShortPath(const String& path) {
  String wide = WidePathOf(path);
  // Sizes are in UTF-16 units and the buffer is in bytes: a path of 300 units gives size 600 and
  // 1202 bytes.
  DWORD size = static_cast<DWORD>(wide.WideLength() * 2);
  if (size < MAX_PATH) size = MAX_PATH;
  String buffer;
  buffer.SetLength(static_cast<int32_t>(size) * 2 + 2);
  DWORD n = ::GetShortPathNameW(W(wide), reinterpret_cast<wchar_t*>(buffer.Data()), size);
  if (n == 0 || n >= size) return path;
  return WideToMarked(buffer.Wide(), static_cast<int32_t>(n));
}

uint32_t DriveKind(char letter) {
  wchar_t root[] = {static_cast<wchar_t>(ToUpperAscii(static_cast<uint8_t>(letter))), L':', L'\\', 0};
  switch (::GetDriveTypeW(root)) {
    case DRIVE_REMOVABLE: return kDriveExists | kDriveRemovable;
    case DRIVE_FIXED: return kDriveExists | kDriveFixed;
    case DRIVE_REMOTE: return kDriveExists | kDriveNetwork;
    case DRIVE_CDROM: return kDriveExists | kDriveCdRom;
    case DRIVE_RAMDISK: return kDriveExists | kDriveRamDisk;
    default: return 0;
  }
}

bool DriveExists(char letter) {
  if (!IsLetter(static_cast<uint8_t>(letter))) return false;
  wchar_t root[] = {static_cast<wchar_t>(ToUpperAscii(static_cast<uint8_t>(letter))), L':', L'\\', 0};
  // An unknown drive type counts as existing here, although DriveKind returns 0 for it.
  return ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

int64_t DriveFreeSpace(const String& path) {
  using FreeSpaceEx = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  String root = RootOf(path);
  // Looked up at run time: very old systems lack the 64-bit call.
  static const FreeSpaceEx freeSpaceEx = reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetDiskFreeSpaceExW")));
  if (freeSpaceEx) {
    ULARGE_INTEGER available, total, totalFree;
    if (!freeSpaceEx(W(root), &available, &total, &totalFree)) return -1;
    // The figure for the caller respects disk quotas, so it can be lower than totalFree.
    return static_cast<int64_t>(available.QuadPart);
  }
  DWORD sectors, bytes, freeClusters, clusters;
  if (!::GetDiskFreeSpaceW(W(root), &sectors, &bytes, &freeClusters, &clusters)) return -1;
  // The first factor is widened so that the product is computed in 64 bits: 8 * 512 * 2000000 is
  // 8192000000, too much for a DWORD.
  return static_cast<int64_t>(sectors) * bytes * freeClusters;
}

int32_t DriveClusterSize(const String& path) {
  DWORD sectors, bytes, freeClusters, clusters;
  if (!::GetDiskFreeSpaceW(W(RootOf(path)), &sectors, &bytes, &freeClusters, &clusters)) return 0;
  return static_cast<int32_t>(sectors * bytes);
}

}  // namespace lk
