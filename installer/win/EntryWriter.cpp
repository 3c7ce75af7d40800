#include "installer/win/EntryWriter.h"

#include <cstring>
#include <memory>
#include <vector>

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
#include "installer/win/StagingFolders.h"

namespace sea::win {
namespace {

constexpr int kAttempts = 3;
constexpr uint32_t kRetryDelay = 50;
constexpr int32_t kVerifyPiece = 4096;
constexpr int32_t kSpoolPiece = 64 * 1024;

void SystemSleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
WriterSleepFunction sleepFunction = SystemSleep;

// Compares the next n bytes of the file with the data.
bool SameAsFile(lk::File& file, const uint8_t* data, int32_t n) {
  uint8_t piece[kVerifyPiece];
  for (int32_t done = 0; done < n;) {
    const int32_t step = n - done < kVerifyPiece ? n - done : kVerifyPiece;
    if (!file.ReadExact(piece, step)) return false;
    if (std::memcmp(piece, data + done, static_cast<size_t>(step)) != 0) {
      ::SetLastError(ERROR_FILE_CORRUPT);
      return false;
    }
    done += step;
  }
  return true;
}

// Reads the file back and compares it with data that can be delivered again.
bool Verify(const lk::String& path, EntryData& data) {
  lk::File file;
  if (file.Open(path, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) != lk::kFileOk) return false;
  if (file.Length() != data.Size()) {
    ::SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  data.Restart();
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    if (data.Next(piece, length) != 0) return false;
    if (length == 0) return true;
    if (!SameAsFile(file, piece, length)) return false;
  }
}

// The size check of a file whose pieces were read back as they were written.
bool HasSize(const lk::String& path, int32_t size) {
  lk::File file;
  if (file.Open(path, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) != lk::kFileOk) return false;
  if (file.Length() == size) return true;
  ::SetLastError(ERROR_FILE_CORRUPT);
  return false;
}

// One pass of the data into an open file.
struct Pass {
  bool Ok = false;
  DWORD Error = 0;
  int Corrupt = 0;                  // a damaged archive found while reading the data
  int64_t Good = 0;                 // bytes written (and read back) before a failure
  const uint8_t* Failed = nullptr;  // the piece that failed; valid until the next read
  int32_t FailedLength = 0;
};

// Writes every piece to the file. With readBack each piece is read back and
// compared right after its write: streamed data is in memory only as long
// as its piece.
Pass WritePieces(lk::File& file, EntryData& source, bool readBack) {
  Pass pass;
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    const int code = source.Next(piece, length);
    if (code == kEntryDataReadFailed) {
      pass.Error = ::GetLastError();
      return pass;
    }
    if (code != 0) {
      pass.Corrupt = code;
      return pass;
    }
    if (length == 0) break;
    bool ok = file.Write(piece, length);
    if (ok && readBack) ok = file.Seek(pass.Good) && SameAsFile(file, piece, length);
    if (!ok) {
      pass.Error = ::GetLastError();
      pass.Failed = piece;
      pass.FailedLength = length;
      return pass;
    }
    pass.Good += length;
  }
  pass.Ok = true;
  return pass;
}

// The spool file's content delivered again, in pieces.
class SpoolData : public EntryData {
 public:
  explicit SpoolData(int32_t size) : size_(size) {}
  void Use(const lk::String& path) { path_ = path; }
  int32_t Size() const override { return size_; }
  int Next(const uint8_t*& piece, int32_t& length) override {
    piece = nullptr;
    length = 0;
    if (done_ >= size_) {
      file_.Close();
      return 0;
    }
    if (!file_.IsOpen() && file_.Open(path_, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) != lk::kFileOk)
      return kEntryDataReadFailed;
    buffer_.resize(kSpoolPiece);
    const int32_t n = size_ - done_ < kSpoolPiece ? size_ - done_ : kSpoolPiece;
    if (!file_.ReadExact(buffer_.data(), n)) return kEntryDataReadFailed;
    piece = buffer_.data();
    length = n;
    done_ += n;
    return 0;
  }
  bool CanRestart() const override { return true; }
  void Restart() override {
    file_.Close();
    done_ = 0;
  }

 private:
  int32_t size_;
  int32_t done_ = 0;
  lk::String path_;
  lk::File file_;
  std::vector<uint8_t> buffer_;
};

// The "LKT....tmp" copy of streamed data whose first write failed: what the
// later attempts and the replacement at the next start read. Deleted unless
// it is handed to the replacement.
class Spool {
 public:
  ~Spool() { Remove(); }
  const lk::String& Path() const { return path_; }
  DWORD Error() const { return error_; }
  void Release() { path_.Clear(); }
  void Remove() {
    if (!path_.IsEmpty()) lk::DeleteFileAt(path_);
    path_.Clear();
  }
  // The prefix the written file holds already, the piece that failed, then
  // the rest of the source. False (nothing left behind) when it cannot be
  // written; `corrupt` gets a damage found in the source on the way.
  bool Fill(const lk::String& written, const lk::String& target, const Pass& pass, EntryData& source, int& corrupt) {
    // Beside the target only: the spool may be handed to the replacement at
    // the next start, and %TEMP% is writable by the user.
    if (!lk::MakeTempFileName(path_, lk::FolderPart(target), lk::String(), true)) {
      error_ = ::GetLastError();
      path_.Clear();
      return false;
    }
    lk::File file;
    bool ok = file.Open(path_, lk::kCreateAlways | lk::kOpenNoRead | lk::kOpenNoSharingRetry) == lk::kFileOk;
    if (ok && pass.Good > 0) {
      lk::File prefix;
      ok = prefix.Open(written, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead) == lk::kFileOk &&
           prefix.CopyTo(file, 0, pass.Good);
    }
    if (ok && pass.FailedLength > 0) ok = file.Write(pass.Failed, pass.FailedLength);
    while (ok) {
      const uint8_t* piece = nullptr;
      int32_t length = 0;
      corrupt = source.Next(piece, length);
      if (corrupt != 0 || length == 0) break;
      ok = file.Write(piece, length);
    }
    if (corrupt == kEntryDataReadFailed) corrupt = 0;
    if (!ok) error_ = ::GetLastError();
    if (!file.Close()) ok = false;
    if (!ok || corrupt != 0) {
      Remove();
      return false;
    }
    return true;
  }

 private:
  lk::String path_;
  DWORD error_ = 0;
};

// Reads the rest of streamed data that has nowhere to go, so that its
// checksum is still compared.
int Drain(EntryData& source) {
  for (;;) {
    const uint8_t* piece = nullptr;
    int32_t length = 0;
    const int code = source.Next(piece, length);
    if (code != 0 || length == 0) return code;
  }
}

enum class Outcome { kWritten, kWriteFailed, kVerifyFailed };

// Opens the file the data is written to. A partial file is made new: its
// name is this run's own, a file found there is a leftover (or a link put
// there) and is deleted rather than written through. Making a file new also
// spares the emptying of an existing one, which costs the system a
// write-out of the file's data when it is closed (ext4 under Wine does
// this for every file emptied on open). Only the target itself, written
// when no longer name fits, is replaced in place.
bool OpenPartial(lk::File& file, const lk::String& partial, bool isTarget, uint32_t access) {
  const uint32_t flags = access | lk::kOpenNoSharingRetry;
  if (isTarget) return file.Open(partial, lk::kCreateAlways | flags) == lk::kFileOk;
  if (file.Open(partial, lk::kCreateNew | flags) == lk::kFileOk) return true;
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  // A read-only leftover loses the bit first; a link is deleted as it is
  // (setting attributes would reach what it points to).
  const int32_t attributes = lk::ReadAttributes(partial);
  if (attributes >= 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    lk::ChangeAttributes(partial, 0, FILE_ATTRIBUTE_READONLY);
  if (!lk::DeleteFileAt(partial)) {
    ::SetLastError(error);
    return false;
  }
  return file.Open(partial, lk::kCreateNew | flags) == lk::kFileOk;
}

// Moves the complete partial file over the target, with the retries of the
// writes (a target in use may be let go). False with `error` set.
bool RenameOver(const lk::String& partial, const lk::String& target, bool clearReadOnly, DWORD& error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::MoveFileExW(lk::WidePathOf(partial).WideW(), lk::WidePathOf(target).WideW(), MOVEFILE_REPLACE_EXISTING))
      return true;
    error = ::GetLastError();
    if (attempt == 0 && clearReadOnly)
      lk::ChangeAttributes(target, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (attempt + 1 < kAttempts) sleepFunction(kRetryDelay);
  }
  return false;
}

// A complete file whose rename failed becomes the "LKT....tmp" file that
// Windows moves over the target at the next start.
bool ReplaceFromPartial(const lk::String& target, const lk::String& partial, const StampRecord& stamp,
                        lk::String& report) {
  lk::String temporary;
  if (!lk::MakeTempFileName(temporary, lk::FolderPart(target), lk::String(), true))
    return ReplaceAtRebootWithFile(target, lk::String(), stamp, ::GetLastError(), report);
  if (!::MoveFileExW(lk::WidePathOf(partial).WideW(), lk::WidePathOf(temporary).WideW(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    lk::DeleteFileAt(temporary);
    return ReplaceAtRebootWithFile(target, lk::String(), stamp, error, report);
  }
  return ReplaceAtRebootWithFile(target, temporary, stamp, 0, report);
}

}  // namespace

lk::String PartialEntryPath(const lk::String& path) {
  lk::String partial = path + kPartialSuffix;
  // Without room for the suffix the target itself is written.
  return lk::PathUnits(partial) > lk::kMaxPathUnits ? path : partial;
}

void SetWriterSleepForTesting(WriterSleepFunction sleep) { sleepFunction = sleep ? sleep : SystemSleep; }

bool WriteEntryFile(const lk::String& path, const uint8_t* data, int32_t size, const StampRecord& stamp,
                    lk::String& failureSummary, uint32_t attributes, bool existedBefore, bool& deferred) {
  MemoryEntryData source(data, size);
  return WriteEntryFile(path, source, stamp, failureSummary, attributes, existedBefore, deferred);
}

EntryWriteSettings EntryWriteSettings::Of(const SetupConfig& config) {
  EntryWriteSettings settings;
  settings.Verify = config.Flag(kVerifyWrittenFiles);
  settings.ClearReadOnly = config.Flag(kClearReadOnly);
  settings.DeferNewLocked = config.Flag(kDeferNewLockedFiles);
  return settings;
}

// What the attempts leave for the report of a failure: the spool of
// streamed data and how far the data got.
struct EntryWrite::State {
  lk::String Path;
  lk::String Partial;
  EntryData& Data;
  StampRecord Stamp;
  uint32_t Attributes;
  EntryWriteSettings Settings;
  Spool TheSpool;
  SpoolData Spooled;
  Outcome Result = Outcome::kWriteFailed;
  DWORD Error = 0;
  bool Complete = false;  // the whole data is in the partial file, only the rename failed
  bool PartialFile = false;
  State(const lk::String& path, const lk::String& partial, EntryData& data, const StampRecord& stamp, uint32_t attributes,
        const EntryWriteSettings& settings)
      : Path(path), Partial(partial), Data(data), Stamp(stamp), Attributes(attributes), Settings(settings),
        Spooled(data.Size()) {}
};

EntryWrite::EntryWrite(const lk::String& path, const lk::String& partial, EntryData& data, const StampRecord& stamp,
                       uint32_t attributes, const EntryWriteSettings& settings)
    : state_(std::make_unique<State>(path, partial, data, stamp, attributes, settings)) {}

EntryWrite::~EntryWrite() = default;

bool EntryWrite::Attempt() {
  State& st = *state_;
  const lk::String& path = st.Path;
  const lk::String& partial = st.Partial;
  EntryData& data = st.Data;
  const StampRecord& stamp = st.Stamp;
  const int32_t size = data.Size();
  const bool verify = st.Settings.Verify;
  // Streamed data passes once: the first attempt writes it to the target,
  // and only a spool file can give it again.
  const bool streamed = !data.CanRestart();
  Spool& spool = st.TheSpool;
  SpoolData& spooled = st.Spooled;
  EntryData* source = &data;
  Outcome& outcome = st.Result;
  DWORD& error = st.Error;
  bool& partialFile = st.PartialFile;
  // Without a read-back the complete file is renamed through the handle it
  // was written with, which costs no second open by name.
  const bool renameOpen = !verify && partial != path;
  bool renamed = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const bool firstPass = streamed && attempt == 0;
    if (streamed && attempt > 0 && source == &data) break;  // the data is gone: nothing to try again with
    lk::File file;
    const uint32_t access = (firstPass && verify ? 0u : static_cast<uint32_t>(lk::kOpenNoRead)) |
                            (renameOpen ? static_cast<uint32_t>(lk::kOpenMayRename) : 0u);
    const bool opened = OpenPartial(file, partial, partial == path, access);
    Pass pass;
    if (opened) {
      if (source->CanRestart()) source->Restart();
      pass = WritePieces(file, *source, firstPass && verify);
    } else {
      pass.Error = ::GetLastError();
    }
    bool ok = opened && pass.Ok;
    if (ok && stamp.IsComplete()) {
      const lk::FileStamp when = ToFileStamp(stamp);
      file.SetStamps(&when, nullptr, &when, false);
    }
    // Streamed data's checksum is compared before the file may replace
    // the target.
    const bool endedEarly = ok && firstPass;
    const int ended = endedEarly ? data.End() : 0;
    if (ok && renameOpen && ended == 0) renamed = file.RenameOpen(path);
    if (!ok) error = pass.Error;
    if (opened && !file.Close() && ok) {
      error = ::GetLastError();
      ok = false;
      pass.Good = size;
    }
    partialFile = opened && !ok;
    if (!ok && attempt == 0) {
      if (error == ERROR_PATH_NOT_FOUND) lk::MakeDirectories(lk::FolderPart(path));
      if (st.Settings.ClearReadOnly)
        lk::ChangeAttributes(path, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    if (firstPass) {
      int corrupt = pass.Corrupt;
      if (!ok && corrupt == 0) {
        if (spool.Fill(partial, path, pass, data, corrupt)) {
          spooled.Use(spool.Path());
          source = &spooled;
        } else if (corrupt == 0) {
          corrupt = Drain(data);
        }
      }
      if (corrupt == 0) corrupt = endedEarly ? ended : data.End();
      if (corrupt != 0) {
        // The archive is damaged: nothing of this entry may stay behind,
        // and the file it would have replaced stays as it was.
        if (opened) lk::DeleteFileAt(partial);
        spool.Remove();
        Corrupt(corrupt);
      }
      if (!ok) ::SetLastError(error);
    } else if (pass.Corrupt != 0) {
      if (opened) lk::DeleteFileAt(partial);
      Corrupt(pass.Corrupt);
    }
    if (!ok) {
      outcome = Outcome::kWriteFailed;
      if (attempt + 1 < kAttempts) sleepFunction(kRetryDelay);
      continue;
    }
    if (verify && !(firstPass ? HasSize(partial, size) : Verify(partial, *source))) {
      // A bad read-back is retried at once: the medium answered, it just
      // did not keep what it was given.
      outcome = Outcome::kVerifyFailed;
      error = ::GetLastError();
      if (firstPass) {
        // Every piece was read back equal, so the file's first bytes are
        // the data: they become the spool of the next attempts.
        Pass whole;
        whole.Good = size;
        int corrupt = 0;
        if (spool.Fill(partial, path, whole, data, corrupt)) {
          spooled.Use(spool.Path());
          source = &spooled;
        }
      }
      continue;
    }
    outcome = Outcome::kWritten;
    break;
  }

  if (outcome != Outcome::kWritten) return false;
  const lk::String& written = renamed ? path : partial;
  if (st.Attributes != 0xFFFFFFFFu) {
    const int32_t now = lk::ReadAttributes(written);
    if (now >= 0)
      lk::WriteAttributes(written,
                          (static_cast<uint32_t>(now) & ~kEntryAttributeMask) | (st.Attributes & kEntryAttributeMask));
  }
  if (written == path || RenameOver(partial, path, st.Settings.ClearReadOnly, error)) return true;
  st.Complete = true;
  partialFile = true;
  return false;
}

bool EntryWrite::Report(lk::String& failureSummary, bool existedBefore, bool& deferred) {
  State& st = *state_;
  const lk::String& path = st.Path;
  const lk::String& partial = st.Partial;
  EntryData& data = st.Data;
  const StampRecord& stamp = st.Stamp;
  const bool streamed = !data.CanRestart();
  Spool& spool = st.TheSpool;
  SpoolData& spooled = st.Spooled;
  const DWORD error = st.Error;
  const bool complete = st.Complete;
  deferred = false;
  if (st.Result == Outcome::kVerifyFailed) {
    lk::DeleteFileAt(partial);
    failureSummary.AppendFormat("%s %s\r\n%s\r\n\r\n", Message(31).c_str(), path.c_str(),
                                lk::win::SystemErrorText(error).c_str());
    return false;
  }

  // A file cut short by a failed write (a full disk) would pass for an
  // installed one; without its content it is better gone.
  // The target keeps its old content; what was written of the new one goes,
  // unless it is complete and a restart can move it over the target.
  if (st.PartialFile && !complete) lk::DeleteFileAt(partial);

  lk::String report("\r\n");
  report.AppendFormat("%s %s\r\n", Message(31).c_str(), path.c_str());
  bool tryReplace = (existedBefore || st.Settings.DeferNewLocked) && error != ERROR_INVALID_NAME;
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
  if (tryReplace) {
    // Streamed data is handed over in its spool file (when one could be
    // written); data in memory is written to a new temporary file.
    spooled.Restart();
    bool replaced = false;
    if (complete) {
      replaced = ReplaceFromPartial(path, partial, stamp, report);
    } else if (streamed) {
      replaced = ReplaceAtRebootWithFile(path, spool.Path(), stamp, spool.Error(), report);
      if (replaced) spool.Release();
    } else {
      replaced = ReplaceAtReboot(path, data, stamp, report);
    }
    if (replaced) {
      deferred = true;
      GlobalSetupConfig().ProductFlags |= FlagMask(kRebootRequired);
      Log(report);
      return false;
    }
  }
  if (complete) lk::DeleteFileAt(partial);
  failureSummary.Append(report);
  return false;
}


bool WriteEntryFile(const lk::String& path, EntryData& data, const StampRecord& stamp, lk::String& failureSummary,
                    uint32_t attributes, bool existedBefore, bool& deferred) {
  if (data.Size() < 0) Corrupt(kCorruptReplacementSize);
  deferred = false;
  // The data goes to a name of its own (in the staging folder of the
  // target's folder, or beside the target) and replaces the target only
  // when it is complete, so an interrupted run never leaves a cut-short file
  // under the target's name (a rerun would take it as installed).
  EntryWrite write(path, StagedEntryPath(path), data, stamp, attributes,
                   EntryWriteSettings::Of(GlobalSetupConfig()));
  if (write.Attempt()) return true;
  return write.Report(failureSummary, existedBefore, deferred);
}

}  // namespace sea::win
