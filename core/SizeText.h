// Byte sizes and durations as short English texts.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// "%d bytes", then "%.2f KB", "MB", "GB", "TB".
String SizeText(int64_t bytes);
/// "N seconds", "N minute(s), N seconds", "N hour(s), N minutes" or
/// "N day(s), N hours".
String DurationText(int64_t seconds);
/// "N millisecond(s)", "%.1f seconds", then the forms of DurationText.
String DurationTextMs(int64_t milliseconds);

}  // namespace lk
