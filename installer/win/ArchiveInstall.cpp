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
#include "installer/Destination.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/OverwritePolicy.h"
#include "installer/SharedFiles.h"
#include "installer/UninstallRecords.h"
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
bool PrepareFolder(const ArchiveEntry& entry, const lk::String& destination, const SetupConfig& config) {
  lk::String folder = lk::FolderPart(destination);
  if (folder.EndsWith('\\') && folder.Length() > 3) folder.RemoveLast(1);
  lk::String installDir = config.InstallDir;
  if (installDir.EndsWith('\\') && installDir.Length() > 3) installDir.RemoveLast(1);
  if (lk::SamePath(folder, installDir)) return true;
  if (!MakeEntryFolder(folder)) {
    const lk::String reason = FileBlocksFolder(folder)
                                  ? lk::String("Cannot create directory because there is a file with the same name.")
                                  : lk::win::LastErrorText();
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

void InstallEntry(const ArchiveEntry& entry, EntryData& data, EngineVariables& variables, const DestinationFolders& folders,
                  ArchiveRecords& records) {
  SetupConfig& config = GlobalSetupConfig();
  ResolvedDestination resolved;
  if (int code = ResolveDestination(entry.Name, entry.Type, entry.Flags, entry.Destination, folders, variables,
                                    resolved))
    Corrupt(code);
  const lk::String& destination = resolved.Path;
  lk::String installLine = lk::NamePart(resolved.Name);
  installLine.Append(" >>> ");
  installLine.Append(destination);

  // A file that takes a while to write is named at once; the many small
  // ones are named when the window is due for an update.
  const lk::String& status =
      config.Flag(kHideFileNames) || entry.Name == kHiddenEntryName ? Message(54) : destination;
  if (entry.DataSize >= kStatusAtOnceBytes) {
    SetStatus(status);
  } else {
    SetStatusWhenDue(status);
  }
  // A target too long for the system is refused before any call on it;
  // its data is still passed over and checked.
  if (lk::PathUnits(destination) > lk::kMaxPathUnits) {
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
  if (!answer.Log.IsEmpty()) Log(answer.Log);
  if (answer.RecordForRemoval) AddUninstallRecord(destination, UninstallRecordKind::kFile);
  if (!answer.Write) return;

  NoteShortcut(entry, destination, records);
  if (RefusesLinks() && CrossesReparsePoint(config.InstallDir, destination)) {
    AppendFailureF("\r\n%s %s\r\n%s\r\n\r\n", Message(31).c_str(), destination.c_str(), kBehindLinkText);
    return;
  }
  if (resolved.InInstallFamily && !PrepareFolder(entry, destination, config)) return;
  if ((entry.Flags & kEntryPermanent) == 0 && IsRemovableType(entry.Type))
    AddUninstallRecord(destination, UninstallRecordKind::kFile);

  // Only the types with an up-to-date test know whether the file was there.
  const bool testedType = entry.Type == kEntrySharedFile || entry.Type == kEntryFont ||
                          (entry.Type >= kEntrySystemFile && entry.Type <= kEntryVersionedFile);
  bool deferred = false;
  if (!WriteEntryFile(destination, data, entry.Stamp, FailureSummary(), entry.Attributes,
                      testedType && question.Existing.Exists, deferred))
    return;
  if (config.Flag(kLogInstalledFiles)) {
    installLine.Append("\r\n");
    Log(installLine);
  }
  FollowUp(entry, destination, records);
  if (config.Flag(kBindImages) && lk::Extension(destination).EqualsIgnoreCase("exe")) BindExecutable(destination);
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
  for (int32_t i = 0; i < count; ++i) {
    if (int code = stream.OpenRecord()) Corrupt(code);
    SetProgress(28 + (i * 62) / count);
    ArchiveEntry entry;
    if (int code = ReadArchiveEntryHeader(stream, payload.EntrySize(i), entry)) Corrupt(code);
    // Data that is decoded already has its checksum checked before anything
    // is done with the entry; streamed data is checked as it is written
    // (or, for a skipped entry, as it is passed over).
    RecordData data(stream, entry.DataSize);
    if (int code = data.Prepare()) Corrupt(code);
    PumpMessagesAtInterval();
    // Entries that share their data are written from a kept copy of it.
    KeptData kept;
    InstallEntry(entry, keptFiles.Choose(i, entry, data, kept), variables, folders, records);
    if (int code = data.Finish()) Corrupt(code);
  }
  keptFiles.Release();
  RemoveStagingFolders();
  payload.FinishArchive();
}

}  // namespace sea::win
