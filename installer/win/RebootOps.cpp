/*
 * Registers file moves and deletions for the next start of Windows, and prunes registered ones
 * that concern files already written. Replacement data goes from ReplaceAtReboot into a temporary
 * file, then through ReplaceAtRebootWithFile to MoveFileAtReboot, which tries the system's delayed
 * move first and falls back to a wininit.ini line where wininit.exe exists. CleanPendingOperations
 * works on the registry list behind the delayed move: it splits the value, has the list edited and
 * writes it back. Failure reasons travel in the thread's last error, so they are copied before a
 * later call can replace them.
 */
#include "installer/win/RebootOps.h"

#include <vector>

#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/FileError.h"
#include "core/win/ErrorText.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/OsInfo.h"
#include "core/win/Registry.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/OverwritePolicy.h"

namespace sea::win {
namespace {

constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";

using MoveFileExFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

// The extended move exists on every NT system; it is looked up so that the
// engine still loads where it does not.
MoveFileExFn ExtendedMove() {
  if (!lk::win::IsWindowsNT()) return nullptr;
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<MoveFileExFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "MoveFileExW")))
                : nullptr;
}

bool WininitProgramExists() {
  return lk::FileExists(lk::JoinPath(lk::win::WindowsFolder(), "wininit.exe"));
}

// A REG_MULTI_SZ as its texts, keeping the empty texts inside the list (an
// empty target marks a deletion); only the list's closing empty text goes.
std::vector<lk::String> SplitMultiString(const lk::String& wideData) {
  std::vector<lk::String> texts;
  const uint16_t* units = wideData.Wide();
  const int32_t count = wideData.WideLength();
  int32_t start = 0;
  // Runs one step past the end so that a last text without its terminator is still taken; when the
  // data ends on a terminator, i equals start there and nothing is added.
  for (int32_t i = 0; i <= count; ++i) {
    if (i == count || units[i] == 0) {
      if (i == count && i == start) break;
      texts.push_back(lk::WideToMarked(units + start, i - start));
      start = i + 1;
    }
  }
  // The units a 0 0 b 0 0 give "a", "", "b", "" and lose just the last one, so the pair of "a"
  // with its empty target stays intact.
  if (!texts.empty() && texts.back().IsEmpty()) texts.pop_back();
  return texts;
}

// The inverse of SplitMultiString: each text gets its own zero and one more closes the list. The
// registry call returns its error instead of setting it, so the code is passed on as the last
// error.
bool WriteMultiString(HKEY key, const std::vector<lk::String>& texts) {
  lk::String data;
  for (const lk::String& text : texts) {
    const lk::String wide = lk::MarkedToWide(text);
    data.Append(wide.Data(), wide.Length());
    data.AppendWideUnit(0);
  }
  data.AppendWideUnit(0);
  // The name repeats kPendingValue as a wide literal; the two must stay equal, or the list would
  // be read from one value and written to another.
  const LONG r = ::RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                  reinterpret_cast<const BYTE*>(data.Data()), static_cast<DWORD>(data.Length()));
  ::SetLastError(static_cast<DWORD>(r));
  return r == ERROR_SUCCESS;
}

}  // namespace

bool MoveFileAtReboot(const lk::String& source, const lk::String& target) {
  if (source.IsEmpty() || target.IsEmpty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (!lk::FileExists(source)) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // Nothing has to be moved, yet the caller gets the same answer as for a deferred move.
  if (source == target) {
    ::SetLastError(ERROR_BUSY);
    return true;
  }
  if (MoveFileExFn move = ExtendedMove()) {
    const lk::String wideSource = lk::WidePathOf(source);
    const lk::String wideTarget = lk::WidePathOf(target);
    if (move(wideSource.WideW(), wideTarget.WideW(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
      ::SetLastError(ERROR_BUSY);
      return true;
    }
    // Kept because the search for wininit.exe may change the last error, and the caller should see
    // why the move failed.
    const DWORD error = ::GetLastError();
    if (!WininitProgramExists()) {
      ::SetLastError(error);
      return false;
    }
  }
  // A wininit.ini line reads destination=source, the reverse of this function's parameters, and
  // needs short names.
  if (!AddWininitRename(lk::ShortPath(target), lk::ShortPath(source))) return false;
  ::SetLastError(ERROR_BUSY);
  return true;
}

// Unlike MoveFileAtReboot, this does not set ERROR_BUSY on success. The attributes stay cleared
// even when the registration fails.
bool DeleteFileAtReboot(const lk::String& path) {
  lk::ChangeAttributes(path, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (MoveFileExFn move = ExtendedMove()) {
    const lk::String widePath = lk::WidePathOf(path);
    // A null target turns the delayed move into a deletion.
    if (move(widePath.WideW(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
    const DWORD error = ::GetLastError();
    if (!WininitProgramExists()) {
      ::SetLastError(error);
      return false;
    }
  }
  // NUL as the destination is how wininit.ini spells a deletion.
  return AddWininitRename("NUL", lk::ShortPath(path));
}

bool ReplaceAtReboot(const lk::String& target, const uint8_t* data, int32_t size, const StampRecord& stamp,
                     lk::String& report) {
  sea::MemoryEntryData source(data, size);
  return ReplaceAtReboot(target, source, stamp, report);
}

bool ReplaceAtReboot(const lk::String& target, sea::EntryData& data, const StampRecord& stamp, lk::String& report) {
  lk::String temporary;
  DWORD error = ERROR_INVALID_DATA;
  // The empty name stands for "no temporary file", so the report carries ERROR_INVALID_DATA as the
  // reason.
  if (!data.CanRestart()) return ReplaceAtRebootWithFile(target, lk::String(), stamp, error, report);
  // Beside the target only: a file in %TEMP% (writable by the user) would
  // be moved over the target by Windows at the next start.
  if (lk::MakeTempFileName(temporary, lk::FolderPart(target), lk::String(), true)) {
    lk::File file;
    bool written = file.Open(temporary, lk::kCreateAlways | lk::kOpenNoRead | lk::kOpenNoSharingRetry) == lk::kFileOk;
    error = ::GetLastError();
    // An earlier attempt may have consumed part of the data, and the temporary file needs it from
    // the first byte.
    data.Restart();
    for (int32_t done = 0; written && done < data.Size();) {
      const uint8_t* piece = nullptr;
      int32_t length = 0;
      // An empty piece counts as a failure, since done would not advance and the loop would not
      // end. With a size of 10, pieces of 6 and 4 bring done to 6 and then 10, which ends it; a
      // size of 0 leaves an empty file.
      written = data.Next(piece, length) == 0 && length > 0 && file.Write(piece, length);
      error = ::GetLastError();
      done += length;
    }
    // Close runs in either case, but its error counts only when the writing succeeded; otherwise
    // the earlier reason is kept.
    if (!file.Close() && written) {
      error = ::GetLastError();
      written = false;
    }
    // A partial file must not be registered: clearing the name sends the call below into its
    // failure report.
    if (!written) {
      lk::DeleteFileAt(temporary);
      temporary.Clear();
    }
  } else {
    error = ::GetLastError();
  }
  return ReplaceAtRebootWithFile(target, temporary, stamp, error, report);
}

bool ReplaceAtRebootWithFile(const lk::String& target, const lk::String& written, const StampRecord& stamp,
                             uint32_t error, lk::String& report) {
  if (written.IsEmpty()) {
    report.AppendFormat("Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
                        target.c_str(), lk::win::SystemErrorText(error).c_str());
    return false;
  }
  // Stamped before the registration, because the move at restart carries the file over with the
  // times it has. A file that cannot be opened here is still registered, just without the stamp.
  if (stamp.IsComplete()) {
    lk::File file;
    if (file.Open(written, lk::kOpenExisting | lk::kOpenNoRead | lk::kOpenNoSharingRetry) == lk::kFileOk) {
      const lk::FileStamp when = ToFileStamp(stamp);
      file.SetStamps(&when, nullptr, &when, false);
    }
  }
  // The temporary file keeps the security it inherits from the target's
  // folder: widening it would let any user rewrite what Windows later
  // moves over the target, which may be a system file.
  const lk::String temporary = lk::ShortPath(written);
  if (MoveFileAtReboot(temporary, target)) {
    GlobalSetupConfig().ProductFlags |= FlagMask(kRebootRequired);
    report.AppendFormat(
        "\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\nReboot will be required.\r\n\r\n",
        target.c_str(), temporary.c_str());
    return true;
  }
  // Read before the report and the deletion, which may both change it.
  error = ::GetLastError();
  report.AppendFormat("Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n", target.c_str(),
                      temporary.c_str(), lk::win::SystemErrorText(error).c_str());
  lk::DeleteFileAt(temporary);
  return false;
}

bool AddWininitRename(const lk::String& left, const lk::String& right) {
  lk::File file;
  if (file.Open(lk::JoinPath(lk::win::WindowsFolder(), "wininit.ini"), lk::kOpenOrCreate) != lk::kFileOk) return false;
  const int64_t length = file.Length();
  lk::String text;
  if (length > 0 && !file.ReadRange(0, static_cast<int32_t>(length), text)) return false;
  AddWininitLine(text, left, right);
  // The edited text overwrites the old from the start, and Truncate cuts off what a longer old
  // text would leave behind it.
  if (!file.Seek(0) || !file.Write(text) || !file.Truncate()) return false;
  return file.Close();
}

void CleanPendingOperations(const WrittenSet& written, bool writeLog) {
  lk::win::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSessionManagerKey, lk::win::kRegOpenOnly, KEY_QUERY_VALUE | KEY_SET_VALUE) ==
      lk::win::kRegOpenFailed)
    return;
  lk::win::RegistryValue value;
  if (!key.Read(kPendingValue, value, lk::win::kRegWide) || value.type != REG_MULTI_SZ) return;
  std::vector<lk::String> list = SplitMultiString(value.data);
  // An empty list has nothing to clean, so neither the log nor the value is touched.
  if (list.empty()) return;
  const PendingCleanup cleanup = CleanPendingList(list, written, writeLog);
  if (writeLog) Log(cleanup.Log);
  for (const lk::String& source : cleanup.StaleSources) DeleteToRecycleBin(source);
  // The value is rewritten only when entries were dropped, which leaves an unaffected list exactly
  // as it was.
  if (cleanup.Removed > 0) WriteMultiString(key.Handle(), list);
}

bool DeleteToRecycleBin(const lk::String& path) {
  // The shell wants a list of names ended by an empty one.
  lk::String from = lk::WidePathOf(path);
  from.AppendWideUnit(0);
  from.AppendWideUnit(0);
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.WideW();
  // FOF_ALLOWUNDO is what sends the file to the Recycle Bin instead of erasing it; the other flags
  // suppress the shell's windows.
  operation.fFlags = FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // The shell can return 0 for an operation that was cut short, so the abort flag is checked as
  // well.
  return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace sea::win
