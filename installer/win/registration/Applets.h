// Control-panel applets: registered under the applets key as their file is
// written; the uninstaller deletes the value through the registry rows.
#pragma once

#include "core/String.h"
#include "installer/ArchiveRecord.h"

namespace sea::win {

/// Registers the applet of a type-12 entry under its name (text 1, or the
/// file name when empty) in the existing applets key, logs the outcome and
/// on success adds the value's registry row for the uninstaller.
void RegisterApplet(const ArchiveEntry& entry, const lk::String& destination);

/// Deletes the value of every registry row ("\HKLM\...\key\value", one per
/// line) from its key. Rows that do not name a value are skipped.
void DeleteRegistryValueRows(const lk::String& rows);

}  // namespace sea::win
