// The decisions of the file-association step that need no registry: the
// name of the backup value, when a replaced default value is backed up, the
// extension and label forms, and the [Associations] row the uninstaller
// reads back. The registry work is in installer/win/shell/Associations.h.
#pragma once

#include "core/String.h"
#include "installer/InstallLogFile.h"  // IsBlankText

namespace sea {

/// The value that keeps a replaced default value: the product name without
/// backslashes, CR, LF and TAB, followed by " Backup".
lk::String AssociationBackupName(const lk::String& productName);

/// True when the current default value is to be kept in the backup before
/// `replacement` is written: it is not blank and differs (without regard to
/// case).
bool NeedsBackup(const lk::String& current, const lk::String& replacement);

/// The extension with its leading "."; one is added when missing.
lk::String DottedExtension(const lk::String& extension);

/// A label is free when it is empty or begins with "!": the association
/// then joins a file type that is already registered for the extension.
bool IsFreeLabel(const lk::String& label);

/// The [Associations] row: extension, label and verb joined by "~!~", CR LF.
/// A `joined` row (a free label that took the file type the extension
/// already named, leaving the extension key untouched) carries its label
/// after a "!", so that the uninstaller does not delete an extension key
/// that belongs to another program.
lk::String AssociationRow(const lk::String& extension, const lk::String& label, const lk::String& verb,
                          bool joined = false);

/// One row read back (the "!" of a joined row taken off the label); false
/// for a row with an empty or blank part.
struct AssociationRowParts {
  lk::String Extension, Label, Verb;
  bool Joined = false;
};
bool ParseAssociationRow(const lk::String& row, AssociationRowParts& parts);

}  // namespace sea
