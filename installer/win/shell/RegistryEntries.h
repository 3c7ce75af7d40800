// The product's registry entries: its own key and the records of its
// registry text, written at installation and removed again by the
// uninstaller. The text's syntax and data conversions are portable
// (installer/RegistryText.h).
#pragma once

#include "core/String.h"

namespace sea::win {

/// Creates the product's key and applies the registry text of the
/// configuration; the text goes to the [Registry2] rows of the uninstall
/// data. Every failure is logged and added to the failure summary; the next
/// record proceeds.
void ApplyRegistryText();

/// The uninstaller's part: deletes what the rows of a registry text name —
/// each key record's key when it is empty, each value record's value unless
/// its keep flag is set — in the 64-bit view for a 64-bit product.
void RemoveRegistryEntries(const lk::String& rows, bool product64);

/// The uninstaller's part for [Registry] rows: each names a value by its
/// full path (root, key, then the value name as the last part); the value
/// is deleted.
void RemoveRegistryValueRows(const lk::String& rows, bool product64);

/// Deletes "Software\<productRegistry>" with everything below it under
/// HKEY_LOCAL_MACHINE and in every user hive, then its parents while they
/// are empty. The values that the keep rows of `keptRows` (a registry text)
/// name stay, with their keys, also where they lie below that key.
void RemoveProductKey(const lk::String& productRegistry, bool product64, const lk::String& keptRows = lk::String());

}  // namespace sea::win
