/*
 * Moves whole files between disk and strings, and builds on that to compose the uninstall data and
 * store it at its fixed place. Reading reports a numeric code of the file layer, while writing
 * gives a bool and, on request, an error text.
 */
#include "installer/win/UninstallDataFile.h"

#include "core/FileError.h"
#include "core/win/File.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallData.h"
#include "installer/Variables.h"
#include "installer/win/AutomaticRoad.h"

namespace sea::win {

namespace {

// Far more than any uninstall data file; a larger file is not one of ours.
constexpr int64_t kMaxWholeFile = 64 * 1024 * 1024;

}  // namespace

lk::String UninstallDataPath() { return JoinFolder(UninstallDataFolder(), lk::String(kUninstallDataName)); }

int ReadWholeFile(const lk::String& path, lk::String& content) {
  lk::File file;
  const int code = file.Open(path, lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead);
  if (code != lk::kFileOk) return code;
  const int64_t length = file.Length();
  if (length < 0) return lk::kFileUnknownError;
  // Checked before the cast to int32_t below, so the length fits.
  if (length > kMaxWholeFile) return lk::kFileTooLarge;
  // Up to here a failure leaves the caller's text untouched; an empty file succeeds with empty
  // content.
  content.Clear();
  if (length == 0) return lk::kFileOk;
  if (!file.ReadRange(0, static_cast<int32_t>(length), content)) return lk::kFileReadIntoMemoryFailed;
  return lk::kFileOk;
}

bool WriteWholeFile(const lk::String& path, const lk::String& content, lk::String* errorText) {
  lk::File file;
  const int code = file.Open(path, lk::kCreateAlways | lk::kOpenNoRead);
  // Close belongs to the test, since buffered data may fail to reach the disk only then.
  if (code == lk::kFileOk && file.Write(content) && file.Close()) return true;
  if (errorText != nullptr) *errorText = file.LastErrorText().IsEmpty() ? lk::String(lk::FileErrorText(code)) : file.LastErrorText();
  return false;
}

bool WriteUninstallData(lk::String* errorText) {
  const lk::String text = ComposeCurrentUninstallData(GlobalSetupConfig());
  return WriteWholeFile(UninstallDataPath(), text, errorText);
}

}  // namespace sea::win
