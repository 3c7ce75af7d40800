// Fonts: registered as their file is written (the fonts key, the font
// resource, the product's font list) and removed again by the uninstaller.
#pragma once

#include "core/String.h"
#include "installer/ArchiveRecord.h"

namespace sea::win {

/// Registers the font of a type-4 entry written to the fonts folder: the
/// fonts key's value named by the entry's font name (text 1) holds the
/// file name, the font resource is added, and, unless the entry is
/// permanent, the pair joins ProductFontsText(). Nothing is logged and a
/// failure is not reported. Returns true: the fonts changed whatever the
/// outcome, so the broadcast follows the walk.
bool RegisterFont(const ArchiveEntry& entry, const lk::String& destination);

/// Tells all top-level windows that the fonts changed.
void BroadcastFontsChanged();

/// Undoes one registration: deletes the fonts key's value, removes the font
/// resource and deletes the file from the fonts folder. True when the file
/// is gone afterwards.
bool RemoveFont(const lk::String& fontName, const lk::String& fileName);

/// The uninstaller's font step: removes every font of a "ProductFonts" list.
/// With `ask`, the user is asked first for each font (message 56 with the
/// font name, caption 57) and a declined font stays. True when a font was
/// removed (the caller then broadcasts the change).
bool RemoveProductFonts(const lk::String& productFonts, bool ask);

}  // namespace sea::win
