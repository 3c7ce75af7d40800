// Ordering of version texts such as "1.10", "2.1b" or "27.0.05".
#pragma once

#include "core/String.h"

namespace lk {

/// Compares two version texts: > 0, 0 or < 0. Each text is read as a list
/// of numbers (digit runs) and one letter (the last one seen). The first
/// differing number decides (the result is the difference, clipped to the
/// int range); a longer list is greater; then the letters' codes decide,
/// no letter counting as 0.
int CompareVersions(const String& a, const String& b);

}  // namespace lk
