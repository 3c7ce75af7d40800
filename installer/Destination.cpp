/*
 * Works out the target path of one archive entry from its type, flags and destination field.
 * ResolveDestination tries an explicit destination first and falls back to the type's default
 * folder.
 */
#include "installer/Destination.h"

#include "core/MarkedText.h"
#include "core/Path.h"
#include "installer/ArchiveRecord.h"
#include "installer/PayloadFormat.h"

namespace sea {

bool IsRemovableType(uint32_t type) {
  return type == kEntryPlainFile || type == kEntryStartupProgram ||
         (type >= kEntryVersionedFile && type <= kEntryControlPanelApplet);
}

bool DefaultFolderOfType(uint32_t type, const DestinationFolders& folders, lk::String& folder) {
  switch (type) {
    case kEntrySharedFile:
      folder = folders.SharedDir;
      return true;
    case kEntryFont:
      folder = folders.FontsDir;
      return true;
    case kEntrySystemFile:
    case kEntryComServer:
    case kEntryTypeLibrary:
      folder = folders.SystemDir;
      return true;
    default:
      if (!IsRemovableType(type)) return false;
      folder = folders.InstallDir;
      return true;
  }
}

int ResolveDestination(const lk::String& entryName, uint32_t type, uint32_t flags,
                       const lk::String& destinationField, const DestinationFolders& folders,
                       VariableProvider& variables, ResolvedDestination& out) {
  out.Name = entryName;
  out.InInstallFamily = false;
  lk::String destination = destinationField;
  // A bare file name renames the entry and keeps the default place.
  if (!destination.IsEmpty() && destination.FindByte('\\') < 0) {
    out.Name = destination;
    destination.Clear();
  }
  if (!destination.IsEmpty()) {
    ExpandVariables(destination, variables);
    // An expanded value may already end in a backslash before the field adds its own; one is
    // dropped so that the folder test below sees a single one.
    if (destination.EndsWith("\\\\")) destination.RemoveLast(1);
    const lk::String& base = type == kEntrySharedFile ? folders.SharedDir : folders.InstallDir;
    out.Path = lk::ResolvePath(destination, base);
    // A trailing backslash names a folder, so only the file part of the entry name is added to it.
    if (out.Path.EndsWith('\\')) out.Path = lk::ConcatMarked(out.Path, lk::NamePart(out.Name));
    out.InInstallFamily = true;
    return 0;
  }
  lk::String folder;
  // This comes before the flag test, so a type without a default folder is refused even when the
  // flag would choose the uninstall folder.
  if (!DefaultFolderOfType(type, folders, folder)) return kCorruptEntryType;
  if (flags & kEntryInUninstallFolder) {
    out.Path = lk::JoinPath(folders.UninstallDataFolder, out.Name);
    return 0;
  }
  out.Path = lk::JoinPath(folder, out.Name);
  out.InInstallFamily = IsRemovableType(type);
  return 0;
}

}  // namespace sea
