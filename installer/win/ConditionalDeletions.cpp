/*
 * Deletes the files named by the configured records when their date or size condition holds, at
 * once or at the next restart. RunConditionalDeletions expands each record's path into files and
 * passes them one by one to DeleteOne. The Outcome that comes back decides whether the log gets a
 * closing blank line and whether an uninstall record is dropped. Both functions change the shared
 * SetupConfig: the records themselves and the restart bits in ProductFlags.
 */
#include "installer/win/ConditionalDeletions.h"

#include "core/Vector.h"
#include "core/win/DirectoryListing.h"
#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/ConditionalDeletion.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/PayloadFormat.h"
#include "installer/win/Payload.h"
#include "installer/win/RebootOps.h"
#include "installer/win/VariableValues.h"

namespace sea::win {

namespace {

constexpr uint32_t kProtectiveAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What happened to one file.
enum class Outcome { kUntouched, kDone, kFailed };

Outcome DeleteOne(const FileDeletion& record, const lk::String& path, bool installPass, SetupConfig& config) {
  lk::FileInfo info;
  // A file that vanished or cannot be read is nothing to decide about.
  if (!lk::ListDirectory(path, info, nullptr, nullptr, true)) return Outcome::kUntouched;
  switch (TestDeletionCondition(record.Condition, record.Value, info.lastWrite, info.size)) {
    case DeletionVerdict::kKeep:
      return Outcome::kUntouched;
    case DeletionVerdict::kInvalidDate:
      // Corrupt ends the program, so control does not run on into the size case.
      Corrupt(kCorruptDeletionDate);
    case DeletionVerdict::kInvalidSize:
      if (installPass) LogF("Size condition \"%s\" of \"%s\" is not a number; the file is kept.\r\n",
                            record.Value.c_str(), path.c_str());
      return Outcome::kUntouched;
    case DeletionVerdict::kDelete:
      break;
  }
  // Windows refuses to delete a read-only file, so the attributes come off before either way of
  // deleting.
  lk::ChangeAttributes(path, 0, kProtectiveAttributes);
  const bool requested = (record.Flags & kDeleteAtRestart) != 0;
  lk::String errorText;
  if (!requested) {
    if (lk::DeleteFileAt(path)) {
      if (installPass) Log(DeletedFileLine(path));
      return Outcome::kDone;
    }
    // Saved at once, since later calls may replace the last error; it stays empty when the restart
    // was requested from the outset.
    errorText = lk::win::LastErrorText();
    if ((record.Flags & kDeleteAtRestartOnFailure) == 0) {
      if (installPass) Log(DeleteFailedLine(path, errorText));
      return Outcome::kFailed;
    }
  }
  if (installPass) Log(DeleteAtRestartLine(path, requested, errorText));
  if (!DeleteFileAtReboot(path)) {
    if (installPass) AppendFailure(RegisterDeletionFailedReport(path, lk::win::LastErrorText()).c_str());
    return Outcome::kFailed;
  }
  // Reached only once the deletion is registered, so a failed registration does not ask for a
  // restart.
  config.ProductFlags |= FlagMask(installPass ? kRebootRequired : kUninstallRebootRequired);
  return Outcome::kDone;
}

}  // namespace

void RunConditionalDeletions(bool installPass) {
  SetupConfig& config = GlobalSetupConfig();
  const uint8_t passBit = installPass ? kDeleteDuringInstall : kDeleteDuringUninstall;
  std::vector<FileDeletion>& records = config.ConditionalDeletions;
  bool handledAny = false;
  for (size_t index = 0; index < records.size();) {
    FileDeletion& record = records[index];
    // The path is expanded in the stored record itself, even if the record does not belong to this
    // pass.
    ExpandVariables(record.Path);
    bool carriedOut = false;
    if ((record.Flags & passBit) != 0) {
      lk::Vector<lk::String> files;
      lk::ExpandFileSpec(record.Path, files, config.InstallDir, 0, nullptr);
      for (int32_t i = 0; i < files.Count(); ++i) {
        const Outcome outcome = DeleteOne(record, files[i], installPass, config);
        if (outcome != Outcome::kUntouched) handledAny = true;
        if (outcome == Outcome::kDone) carriedOut = true;
      }
    }
    if (!installPass && carriedOut) {
      // Erasing moves the next record into this slot, so the index must stay: with A, B, C and
      // index 1, dropping B puts C at 1.
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    ++index;
  }
  if (installPass && handledAny) Log("\r\n");
}

}  // namespace sea::win
