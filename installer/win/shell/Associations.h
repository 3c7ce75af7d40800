// File associations: the configuration's file types registered under
// HKEY_CLASSES_ROOT at installation, with a backup of every default value
// they replace, and restored from those backups by the uninstaller. The
// decisions that need no registry are in installer/AssociationRules.h.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Registers every association of the configuration in order. Each record
/// attempted leaves an [Associations] row for the uninstaller; failures go
/// to the log and the failure summary and the next record proceeds. The
/// shell is told that associations changed.
void RegisterAssociations();

/// The uninstaller's part: undoes the associations named by [Associations]
/// rows. Replaced default values come back from the backup values named
/// after `productName`; verbs without a backup are deleted, and a file type
/// left without verbs is deleted, with its extension when the extension
/// still names it.
void RestoreAssociations(const lk::String& rows, const lk::String& productName);

/// Tells the shell that file associations changed.
void NotifyAssociationsChanged();

}  // namespace sea::win
