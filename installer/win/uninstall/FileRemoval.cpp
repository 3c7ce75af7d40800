#include "installer/win/uninstall/FileRemoval.h"

#include "core/FileError.h"
#include "core/Path.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/PendingRenames.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRecords.h"
#include "installer/UninstallRules.h"
#include "installer/Variables.h"
#include "installer/win/ConditionalDeletions.h"
#include "installer/win/Progress.h"
#include "installer/win/PumpInterval.h"
#include "installer/win/RebootOps.h"
#include "installer/win/StagingFolders.h"
#include "installer/win/UninstallDataFile.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

constexpr int kMessageDeleteFailed = 58;
constexpr char kThumbnailCache[] = "thumbs.db";

std::vector<lk::String> RecordLines(const lk::String& list) {
  std::vector<lk::String> lines;
  int32_t pos = 0;
  while (pos < list.Length()) {
    int32_t end = list.FindByte('\n', pos);
    if (end < 0) end = list.Length();
    lk::String line(list.Data() + pos, end - pos);
    line.TrimTrailing("\r");
    if (!line.IsEmpty()) lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

void DeleteThumbnailCache(const lk::String& folder) { lk::DeleteFileAt(JoinFolder(folder, lk::String(kThumbnailCache))); }

// What keeps a folder of the installation from going besides its files:
// the thumbnail cache, and the staging folder an interrupted installation
// left with its partial file.
void DeleteLeftovers(const lk::String& folder) {
  DeleteThumbnailCache(folder);
  RemoveLeftoverStaging(folder);
}

// Deletes a recorded file; false only when it is there and stays. A file
// (or folder) that is already gone is not a failure: the delete's own error
// tells that, so no separate existence probe is needed.
bool DeleteRecordedFile(const lk::String& path, bool* deleted) {
  *deleted = lk::DeleteFileAt(path);
  if (*deleted) return true;
  const int code = lk::FileErrorFromSystem(::GetLastError());
  return code != lk::kFileLocked && code != lk::kFileAccessDenied;
}

bool SameFolder(const lk::String& a, const lk::String& b) {
  lk::String left = a;
  lk::String right = b;
  RemoveTrailingSeparator(left);
  RemoveTrailingSeparator(right);
  return left.EqualsIgnoreCase(right);
}

}  // namespace

void RemoveFiles() {
  UninstallRun& run = TheUninstallRun();
  SetProgress(10);
  const std::vector<lk::String> records = RecordLines(UninstallFileList());
  ClearUninstallFileRecords();
  run.Folders.clear();
  const size_t count = records.size();
  // The file name and the bar change at most once per pump interval: each
  // new text repaints the progress dialog at once, which costs more than
  // deleting the file, and nobody reads names that change faster.
  uint32_t lastShown = 0;
  bool shown = false;
  for (size_t i = 0; i < count; ++i) {
    const lk::String& record = records[i];
    if (record.BeginsWith('~')) {
      run.Folders.push_back(lk::String(record.c_str() + 1));
      continue;
    }
    // A record no installation writes (relative, with "..", a pattern)
    // would make the uninstaller delete something it did not install.
    if (!IsRemovablePathRecord(record)) continue;
    const uint32_t now = ::GetTickCount();
    if (!shown || now - lastShown >= kPumpIntervalMs) {
      shown = true;
      lastShown = now;
      SetStatus(record);
      SetProgress(11 + static_cast<int>(81 * i / count));
    }
    bool deleted = false;
    if (DeleteRecordedFile(record, &deleted)) {
      if (deleted) AddWrittenPath(run.DeletedFiles, record);
    } else {
      AppendFailureF("%s %s\r\n", Message(kMessageDeleteFailed).c_str(), record.c_str());
      AddUninstallRecord(record, UninstallRecordKind::kFile);
    }
  }
}

void RunPendingAndConditionalDeletions() {
  SetProgress(92);
  CleanPendingOperations(TheUninstallRun().DeletedFiles, false);
  RunConditionalDeletions(false);
  SetProgress(93);
}

void RemoveFoldersAndRewriteData() {
  const SetupConfig& config = GlobalSetupConfig();
  UninstallRun& run = TheUninstallRun();
  SortFoldersLongestFirst(run.Folders);
  for (const lk::String& recorded : run.Folders) {
    if (!IsRemovablePathRecord(recorded)) continue;
    SetStatus(recorded);
    lk::String folder = recorded;
    while (!SameFolder(folder, config.InstallDir)) {
      DeleteLeftovers(folder);
      if (!lk::RemoveFolder(folder)) {
        // Still there (a file in use, or the user's own files): kept for the
        // next run, which removes it once it is empty.
        if (folder.Equals(recorded) && lk::IsFolder(folder)) AddUninstallRecord(folder, UninstallRecordKind::kFolder);
        break;
      }
      // Empty parents go too, but only inside the install folder: a parent
      // outside it was never created by the installation.
      const lk::String parent = lk::FolderPart(folder);
      if (!IsInsideFolder(parent, config.InstallDir)) break;
      folder = parent;
    }
  }
  DeleteLeftovers(config.InstallDir);
  DeleteThumbnailCache(run.DataFolder);
  WriteUninstallData();
  ClearUninstallFileRecords();
}

}  // namespace sea::win
