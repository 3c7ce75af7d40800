// The archive walk of an installation: every entry of the payload's archive
// is resolved, decided on by the overwrite policy, written and noted for the
// later steps (installer/ArchiveRecords.h).
#pragma once

#include "core/String.h"
#include "installer/ArchiveRecord.h"

namespace sea::win {

/// Work that other steps do right after an entry is written. Each may be
/// null; they are set by the component-registration code.
struct EntryFollowUps {
  /// Font registration (type 4); true when a font was registered.
  bool (*RegisterFont)(const ArchiveEntry& entry, const lk::String& destination) = nullptr;
  void (*InstallMsiPackage)(const ArchiveEntry& entry, const lk::String& destination) = nullptr;
  void (*RegisterApplet)(const ArchiveEntry& entry, const lk::String& destination) = nullptr;
  /// Image binding of ".exe" files (ProductFlags bit 58).
  void (*BindImage)(const lk::String& destination) = nullptr;
};

void SetEntryFollowUps(const EntryFollowUps& followUps);

/// Walks the whole archive of ThePayload(), whose archive must be loaded
/// (Payload::LoadArchive). Progress runs from 28 to 89 percent. A damaged
/// entry ends the program through Corrupt with its code; per-file problems
/// go to the log and the failure summary and the walk goes on.
void InstallArchive();

}  // namespace sea::win
