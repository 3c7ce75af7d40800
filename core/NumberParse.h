// Number parsers over String content and the small extraction helpers
// (substrings, quoted sections, splitting at a byte).
//
// The cursor parsers read at a byte index and move the cursor over what
// they read; they never read outside the content.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// Returned by ParseInteger when the cursor lies outside the string.
constexpr int32_t kNoInteger = static_cast<int32_t>(0x80000000u);
/// Returned by ParseUnsigned64 when the cursor lies outside the string or
/// the value does not fit.
constexpr uint64_t kNoUnsigned64 = UINT64_MAX;

/// Optional "+" or "-", then decimal digits up to the first non-digit.
/// Values beyond 32 bits saturate. Without digits the result is 0 and the
/// cursor stays.
int32_t ParseInteger(const String& text, int32_t& cursor);

/// Decimal digits only; kNoUnsigned64 when out of range.
uint64_t ParseUnsigned64(const String& text, int32_t& cursor);

/// Hexadecimal digits up to the first non-hex byte; keeps the low 64 bits.
/// A cursor outside the string gives 0.
uint64_t ParseHex(const String& text, int32_t& cursor);

/// Parses a decimal floating value: optional sign, digits, one decimal
/// point, digits, optional exponent. Sets *consumed to the bytes read (0 when
/// there is no number). Locale-independent.
double ParseDouble(const char* text, int32_t length, int32_t* consumed);

/// The integer starting at the first number start at or after pos; 0 when none.
int32_t IntegerAnywhere(const String& text, int32_t pos = 0);
/// The floating value starting at the first number start at or after pos;
/// 0 when none.
double NumberAnywhere(const String& text, int32_t pos = 0);

/// Removes the bytes of separators, then turns hex digit pairs into bytes.
/// Returns the new length, -1 for an odd digit count, -2 for a non-hex
/// byte; on failure the string is unchanged.
int32_t HexDecode(String& text, const char* separators);

/// Copy of count bytes from start, both clipped to the content.
String Substring(const String& text, int32_t start, int32_t count = kToEnd);

/// Finds needle (Find flags); moves everything from the match to the end
/// into tail and removes it from text. False (nothing changed) when absent.
bool CutTailAt(String& text, const char* needle, String& tail, uint32_t flags = 0);

/// Splits at the last occurrence of byte: before and after it. False when
/// the byte is absent (outputs unchanged).
bool SplitAtLastByte(const String& text, uint8_t byte, String& before, String& after);

/// When the byte at pos is the quote byte, takes the section up to the
/// closing quote (a doubled quote stands for one), removes the whole section
/// with both quotes from text and stores its unescaped content. False, with
/// nothing changed, when pos holds no quote or the closing quote is missing.
bool TakeQuoted(String& text, int32_t pos, uint8_t quote, String& content);

}  // namespace lk
