// One comparison form for paths and names that may be held as ANSI text or
// as marked UTF-8 (core/MarkedText.h). The same name can reach the engine in
// either form (an entry name stored as marked UTF-8, a path read back from
// the registry in the ANSI code page), so comparing the stored bytes misses
// equal names; the key below is the same for both forms.
#pragma once

#include "core/String.h"

namespace lk {

/// A letter in lower case as Windows' case-blind name comparison folds it,
/// for ASCII and the letters of the Latin-1, Latin Extended-A, Greek and
/// Cyrillic blocks; other units come back unchanged.
uint16_t FoldCaseUnit(uint16_t unit);

/// The comparison key of a path or name: its text with letters folded to
/// lower case, as plain ASCII when it is ASCII, else as "|" + UTF-8.
String PathKey(const String& path);

/// True when both texts name the same path, letter case ignored, whatever
/// form each is held in.
bool SamePath(const String& a, const String& b);

}  // namespace lk
