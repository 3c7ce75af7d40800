#include "installer/win/ArchiveInstall.h"

#include "core/Path.h"
#include "core/PathKey.h"
#include "core/win/DirectoryListing.h"
#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/ArchiveRecords.h"
#include "installer/ArchiveStream.h"
#include "installer/DataReference.h"
#include "installer/Destination.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/OverwritePolicy.h"
#include "installer/SharedFiles.h"
#include "installer/UninstallRecords.h"
#include "installer/win/ConcurrentWrites.h"
#include "installer/win/EntryWriter.h"
#include "installer/win/ExistingFiles.h"
#include "installer/win/FileVersion.h"
#include "installer/win/Payload.h"
#include "installer/win/Progress.h"
#include "installer/win/PumpInterval.h"
#include "installer/win/ReparsePoints.h"
#include "installer/win/SharedData.h"
#include "installer/win/StagingFolders.h"
#include "installer/win/VariableValues.h"
#include "installer/win/registration/Applets.h"
#include "installer/win/registration/Fonts.h"
#include "installer/win/registration/ImageBinding.h"
#include "installer/win/registration/MsiPackages.h"

namespace sea::win {
namespace {

// The name under which an entry shows a fixed text instead of its path.
constexpr char kHiddenEntryName[] = "b/0@+";

DestinationFolders CurrentFolders(const SetupConfig& config) {
  DestinationFolders folders;
  folders.InstallDir = config.InstallDir;
  folders.SharedDir = config.SharedPath;
  folders.UninstallDataFolder =
      config.UninstallSubdir.IsEmpty() ? config.InstallDir : lk::JoinPath(config.InstallDir, config.UninstallSubdir);
  folders.FontsDir = lk::win::SystemFolder(lk::SpecialFolder::Fonts);
  folders.SystemDir = lk::win::SystemDirectory();
  return folders;
}

// True when some part of the folder path is a file, which is why it cannot
// be made.
bool FileBlocksFolder(const lk::String& folder) {
  lk::String part = folder;
  while (!part.IsEmpty()) {
    const int32_t attributes = lk::ReadAttributes(part);
    if (attributes >= 0) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    lk::String parent = lk::FolderPart(part);
    if (parent.EndsWith('\\')) parent.RemoveLast(1);
    if (parent.Length() >= part.Length()) break;
    part = parent;
  }
  return false;
}

// Makes the destination's folder; false (with the failure reported) when
// it cannot be made.
bool PrepareFolder(const ArchiveEntry& entry, const lk::String& destination, const SetupConfig& config,
                   ConcurrentWrites& writes) {
  lk::String folder = lk::FolderPart(destination);
  if (folder.EndsWith('\\') && folder.Length() > 3) folder.RemoveLast(1);
  lk::String installDir = config.InstallDir;
  if (installDir.EndsWith('\\') && installDir.Length() > 3) installDir.RemoveLast(1);
  if (lk::SamePath(folder, installDir)) return true;
  if (!MakeEntryFolder(folder)) {
    const lk::String reason = FileBlocksFolder(folder)
                                  ? lk::String("Cannot create directory because there is a file with the same name.")
                                  : lk::win::LastErrorText();
    writes.Drain();
    AppendFailureF("%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n", Message(25).c_str(), folder.c_str(),
                   reason.c_str(), destination.c_str());
    return false;
  }
  // Every counted type (shared files, system files, COM servers, type
  // libraries) may be removed with its last count, so the folder made for it
  // goes too; the removal leaves a folder that still holds something.
  if ((entry.Flags & kEntryPermanent) == 0 && (IsRemovableType(entry.Type) || IsSharedType(entry.Type)))
    AddUninstallRecord(folder, UninstallRecordKind::kFolder);
  return true;
}

void NoteLists(const ArchiveEntry& entry, const lk::String& destination, ArchiveRecords& records) {
  if (IsSharedType(entry.Type)) records.SharedList.push_back(SharedListItem(destination, entry.Type, entry.Flags));
  if (entry.Type == kEntryComServer) records.ComServers.push_back(destination);
  if (entry.Type == kEntryTypeLibrary) records.TypeLibraries.push_back(destination);
}

void NoteShortcut(const ArchiveEntry& entry, const lk::String& destination, ArchiveRecords& records) {
  const bool wanted = entry.Type == kEntryStartupProgram ||
                      (entry.Type == kEntryPlainFile &&
                       (entry.Flags & (kEntryDesktopShortcut | kEntryStartMenuShortcut)) != 0);
  if (!wanted) return;
  ShortcutRecord shortcut;
  shortcut.Desktop = (entry.Flags & kEntryDesktopShortcut) != 0;
  shortcut.StartMenu = (entry.Flags & kEntryStartMenuShortcut) != 0;
  shortcut.Startup = entry.Type == kEntryStartupProgram;
  shortcut.Permanent = (entry.Flags & kEntryPermanent) != 0;
  shortcut.Target = destination;
  shortcut.Name = entry.Text1;
  shortcut.Icon = entry.Text2;
  shortcut.Arguments = entry.Text3;
  shortcut.WorkingFolder = entry.Text4;
  records.Shortcuts.push_back(std::move(shortcut));
}

void FollowUp(const ArchiveEntry& entry, const lk::String& destination, ArchiveRecords& records) {
  switch (entry.Type) {
    case kEntryFont:
      if (RegisterFont(entry, destination)) records.FontsChanged = true;
      break;
    case kEntryDriverPackage:
      records.DriverPackages.push_back(destination);
      break;
    case kEntryMsiPackage:
      InstallMsiPackage(entry, destination);
      break;
    case kEntryControlPanelApplet:
      RegisterApplet(entry, destination);
      break;
    default:
      break;
  }
}

constexpr int32_t kStatusAtOnceBytes = 1 << 20;

// The types whose write is followed by more work on the file.
bool HasFollowUp(uint32_t type) {
  return type == kEntryFont || type == kEntryDriverPackage || type == kEntryMsiPackage ||
         type == kEntryControlPanelApplet;
}

// The end of the program for a damaged archive, after the pending writes
// have reported what the sequential walk would have reported before.
[[noreturn]] void CorruptAfterWrites(ConcurrentWrites& writes, int code) {
  writes.Drain();
  Corrupt(code);
}

// Completes the pending writes when the next call that may pump messages
// will pump: a Cancel (or any window's work) never comes between a write
// and its report.
void DrainWhenPumpDue(ConcurrentWrites& writes) {
  if (writes.Pending() && PumpDue(::GetTickCount())) writes.Drain();
}

// `inMemory`: the data is decoded already and is the record's own, so its
// write may go to a writer thread.
void InstallEntry(const ArchiveEntry& entry, EntryData& data, bool inMemory, EngineVariables& variables,
                  const DestinationFolders& folders, ArchiveRecords& records, ConcurrentWrites& writes) {
  SetupConfig& config = GlobalSetupConfig();
  ResolvedDestination resolved;
  if (int code = ResolveDestination(entry.Name, entry.Type, entry.Flags, entry.Destination, folders, variables,
                                    resolved))
    CorruptAfterWrites(writes, code);
  const lk::String& destination = resolved.Path;
  writes.BeforeEntry(destination);
  lk::String installLine = lk::NamePart(resolved.Name);
  installLine.Append(" >>> ");
  installLine.Append(destination);

  // A file that takes a while to write is named at once; the many small
  // ones are named when the window is due for an update.
  const lk::String& status =
      config.Flag(kHideFileNames) || entry.Name == kHiddenEntryName ? Message(54) : destination;
  if (entry.DataSize >= kStatusAtOnceBytes) {
    writes.Drain();  // the status pumps messages
    SetStatus(status);
  } else {
    DrainWhenPumpDue(writes);
    SetStatusWhenDue(status);
  }
  // A target too long for the system is refused before any call on it;
  // its data is still passed over and checked.
  if (lk::PathUnits(destination) > lk::kMaxPathUnits) {
    writes.Drain();
    AppendFailureF("\r\n%s %s\r\n%s\r\n\r\n", Message(31).c_str(), destination.c_str(),
                   lk::PathTooLongText(destination).c_str());
    return;
  }
  // A partial file an interrupted run left beside the target goes first.
  const lk::String leftover = PartialEntryPath(destination);
  // One attribute query, none in a folder this run made (nothing was
  // interrupted there).
  if (leftover != destination && LeftoverMayExist(leftover)) lk::DeleteFileAt(leftover);
  // Counted and registered even when the file itself is left alone.
  NoteLists(entry, destination, records);
  if (entry.OverwriteMode() == 1) return;

  OverwriteQuestion question;
  question.Type = entry.Type;
  question.Flags = entry.Flags;
  question.Stamp = ToFileStamp(entry.Stamp);
  question.Version = entry.Text1;
  question.Destination = destination;
  question.Existing = ProbeExistingFile(destination, entry.Type, records.Written);
  const OverwriteAnswer answer = DecideOverwrite(question);
  if (!answer.Log.IsEmpty()) {
    writes.Drain();
    Log(answer.Log);
  }
  if (answer.RecordForRemoval) AddUninstallRecord(destination, UninstallRecordKind::kFile);
  if (!answer.Write) return;

  NoteShortcut(entry, destination, records);
  if (RefusesLinks() && CrossesReparsePoint(config.InstallDir, destination)) {
    writes.Drain();
    AppendFailureF("\r\n%s %s\r\n%s\r\n\r\n", Message(31).c_str(), destination.c_str(), kBehindLinkText);
    return;
  }
  if (resolved.InInstallFamily && !PrepareFolder(entry, destination, config, writes)) return;
  if ((entry.Flags & kEntryPermanent) == 0 && IsRemovableType(entry.Type))
    AddUninstallRecord(destination, UninstallRecordKind::kFile);

  // Only the types with an up-to-date test know whether the file was there.
  const bool testedType = entry.Type == kEntrySharedFile || entry.Type == kEntryFont ||
                          (entry.Type >= kEntrySystemFile && entry.Type <= kEntryVersionedFile);
  const bool existedBefore = testedType && question.Existing.Exists;
  const bool binds = config.Flag(kBindImages) && lk::Extension(destination).EqualsIgnoreCase("exe");
  if (writes.Active() && inMemory && data.Size() >= 0 && data.Size() <= kConcurrentWriteLimit &&
      !HasFollowUp(entry.Type) && !binds) {
    WriteEnd end;
    if (config.Flag(kLogInstalledFiles)) {
      end.InstallLine = installLine;
      end.InstallLine.Append("\r\n");
    }
    end.ExistedBefore = existedBefore;
    end.Written = &records.Written;
    if (writes.Post(destination, StagedEntryPath(destination), data, entry.Stamp, entry.Attributes, end)) return;
  }
  // Written here: what it reports comes after what the pending writes report.
  writes.Drain();
  bool deferred = false;
  if (!WriteEntryFile(destination, data, entry.Stamp, FailureSummary(), entry.Attributes, existedBefore, deferred))
    return;
  if (config.Flag(kLogInstalledFiles)) {
    installLine.Append("\r\n");
    Log(installLine);
  }
  FollowUp(entry, destination, records);
  if (binds) BindExecutable(destination);
  AddWrittenPath(records.Written, destination);
}

}  // namespace

void InstallArchive() {
  Payload& payload = ThePayload();
  const int32_t count = payload.Header().EntryCount;
  ArchiveRecords& records = InstallRecords();
  records.Reset(count);
  EngineVariables variables;
  const DestinationFolders folders = CurrentFolders(GlobalSetupConfig());
  ArchiveStream& stream = payload.Archive();
  ResetCreatedFolders();
  KeptDataFiles keptFiles;
  // Small files are written by a few threads (ConcurrentWrites.h); the
  // walk drains their pending writes before it pumps messages, so a Cancel
  // finds every file before it reported.
  ConcurrentWrites writes;
  for (int32_t i = 0; i < count; ++i) {
    if (int code = stream.OpenRecord()) CorruptAfterWrites(writes, code);
    DrainWhenPumpDue(writes);
    SetProgress(28 + (i * 62) / count);
    ArchiveEntry entry;
    if (int code = ReadArchiveEntryHeader(stream, payload.EntrySize(i), entry)) CorruptAfterWrites(writes, code);
    // Data that is decoded already has its checksum checked before anything
    // is done with the entry; streamed data is checked as it is written
    // (or, for a skipped entry, as it is passed over).
    RecordData data(stream, entry.DataSize);
    if (int code = data.Prepare()) CorruptAfterWrites(writes, code);
    DrainWhenPumpDue(writes);
    PumpMessagesAtInterval();
    // Entries that share their data are written from a kept copy of it
    // (made or checked here, which may end the program).
    KeptData kept;
    if ((entry.Flags & (kEntryDataUsedAgain | kEntryDataOfEarlierEntry)) != 0) writes.Drain();
    EntryData& chosen = keptFiles.Choose(i, entry, data, kept);
    InstallEntry(entry, chosen, &chosen == &data && !data.Streamed(), variables, folders, records, writes);
    if (int code = data.Finish()) CorruptAfterWrites(writes, code);
  }
  writes.Drain();
  keptFiles.Release();
  RemoveStagingFolders();
  payload.FinishArchive();
}

}  // namespace sea::win
