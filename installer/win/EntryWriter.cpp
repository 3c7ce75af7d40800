#include "installer/win/EntryWriter.h"

#include <cstring>

#include "core/Path.h"
#include "core/FileError.h"
#include "core/win/ErrorText.h"
#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/OverwritePolicy.h"
#include "installer/win/Payload.h"
#include "installer/win/RebootOps.h"

namespace sea::win {
namespace {

constexpr int kAttempts = 3;
constexpr uint32_t kRetryDelay = 50;
constexpr int32_t kVerifyPiece = 4096;

void SystemSleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
WriterSleepFunction sleepFunction = SystemSleep;

// Reads the file back and compares it with the data.
bool Verify(const lk::String& path, const uint8_t* data, int32_t size) {
  lk::File file;
  if (file.Open(path, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) != lk::kFileOk) return false;
  if (file.Length() != size) return false;
  uint8_t piece[kVerifyPiece];
  for (int32_t done = 0; done < size;) {
    const int32_t n = size - done < kVerifyPiece ? size - done : kVerifyPiece;
    if (!file.ReadExact(piece, n)) return false;
    if (std::memcmp(piece, data + done, static_cast<size_t>(n)) != 0) {
      ::SetLastError(ERROR_FILE_CORRUPT);
      return false;
    }
    done += n;
  }
  return true;
}

enum class Outcome { kWritten, kWriteFailed, kVerifyFailed };

}  // namespace

void SetWriterSleepForTesting(WriterSleepFunction sleep) { sleepFunction = sleep ? sleep : SystemSleep; }

bool WriteEntryFile(const lk::String& path, const uint8_t* data, int32_t size, const StampRecord& stamp,
                    lk::String& failureSummary, uint32_t attributes, bool existedBefore, bool& deferred) {
  if (size < 0) Corrupt(kCorruptReplacementSize);
  deferred = false;
  const SetupConfig& config = GlobalSetupConfig();
  Outcome outcome = Outcome::kWriteFailed;
  DWORD error = 0;
  bool partialFile = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    lk::File file;
    bool opened = file.Open(path, lk::kCreateAlways | lk::kOpenNoRead | lk::kOpenNoSharingRetry) == lk::kFileOk;
    bool ok = opened && (size == 0 || file.Write(data, size));
    if (ok && stamp.IsComplete()) {
      const lk::FileStamp when = ToFileStamp(stamp);
      file.SetStamps(&when, nullptr, &when, false);
    }
    if (!ok) error = ::GetLastError();
    if (opened && !file.Close() && ok) {
      error = ::GetLastError();
      ok = false;
    }
    partialFile = opened && !ok;
    if (!ok) {
      outcome = Outcome::kWriteFailed;
      if (attempt == 0) {
        if (error == ERROR_PATH_NOT_FOUND) lk::MakeDirectories(lk::FolderPart(path));
        if (config.Flag(kClearReadOnly))
          lk::ChangeAttributes(path, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      }
      if (attempt + 1 < kAttempts) sleepFunction(kRetryDelay);
      continue;
    }
    if (config.Flag(kVerifyWrittenFiles) && !Verify(path, data, size)) {
      // A bad read-back is retried at once: the medium answered, it just
      // did not keep what it was given.
      outcome = Outcome::kVerifyFailed;
      error = ::GetLastError();
      continue;
    }
    outcome = Outcome::kWritten;
    break;
  }

  if (outcome == Outcome::kWritten) {
    if (attributes != 0xFFFFFFFFu) {
      const int32_t now = lk::ReadAttributes(path);
      if (now >= 0)
        lk::WriteAttributes(path, (static_cast<uint32_t>(now) & ~kEntryAttributeMask) | (attributes & kEntryAttributeMask));
    }
    return true;
  }
  if (outcome == Outcome::kVerifyFailed) {
    failureSummary.AppendFormat("%s %s\r\n%s\r\n\r\n", Message(31).c_str(), path.c_str(),
                                lk::win::SystemErrorText(error).c_str());
    return false;
  }

  // A file cut short by a failed write (a full disk) would pass for an
  // installed one; without its content it is better gone.
  if (partialFile) lk::DeleteFileAt(path);

  lk::String report("\r\n");
  report.AppendFormat("%s %s\r\n", Message(31).c_str(), path.c_str());
  bool tryReplace = (existedBefore || config.Flag(kDeferNewLockedFiles)) && error != ERROR_INVALID_NAME;
  const char letter = lk::DriveLetter(path);
  if (letter != 0 && !lk::DriveExists(letter)) {
    report.AppendFormat("Drive %c: is not present.\r\n", letter);
    tryReplace = false;
  } else {
    // A path without a drive letter (a network path) is never deferred: a
    // restart of this machine cannot reach it.
    if (letter == 0) tryReplace = false;
    const lk::String reason = lk::win::SystemErrorText(error);
    if (!reason.IsEmpty()) {
      report.Append(reason);
      report.Append("\r\n\r\n");
    }
  }
  if (tryReplace && ReplaceAtReboot(path, data, size, stamp, report)) {
    deferred = true;
    GlobalSetupConfig().ProductFlags |= FlagMask(kRebootRequired);
    Log(report);
    return false;
  }
  failureSummary.Append(report);
  return false;
}

}  // namespace sea::win
