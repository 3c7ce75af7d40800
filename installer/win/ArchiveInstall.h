// The archive walk of an installation: every entry of the payload's archive
// is resolved, decided on by the overwrite policy, written and noted for the
// later steps (installer/ArchiveRecords.h).
#pragma once

namespace sea::win {

/// Walks the whole archive of ThePayload(), whose archive must be loaded
/// (Payload::LoadArchive). Progress runs from 28 to 89 percent. A damaged
/// entry ends the program through Corrupt with its code; per-file problems
/// go to the log and the failure summary and the walk goes on.
void InstallArchive();

}  // namespace sea::win
