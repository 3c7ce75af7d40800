// printf-style formatting into a caller's buffer, with the library's own
// conversion code.
//
// The C runtime's formatter of mingw-w64 (with the decimal conversion it
// needs for floating values) is the largest single piece of the engine; this
// one does the same work in a fraction of the size and behaves the same on
// every host, so the builder and the engine write the same texts.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace lk {

/// Formats like the C99 `vsnprintf`: writes at most `size` - 1 bytes and a
/// terminating zero (nothing when `size` is 0) and returns the length the
/// whole text has, which may be larger than what was written.
///
/// Conversions: d i u o x X c s p f F e E g G and %%; flags - + space # 0;
/// width and precision as digits or `*`; lengths hh h l ll L j z t and the
/// Windows forms I, I32, I64. Floating values are converted exactly and
/// rounded half to even, as the C libraries do. %n stores nothing (its
/// pointer is consumed); any other conversion is copied as it stands.
int FormatV(char* out, size_t size, const char* format, va_list args);

/// `FormatV` with the values as arguments.
int FormatText(char* out, size_t size, const char* format, ...);

}  // namespace lk
