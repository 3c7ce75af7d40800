#include "core/NumberParse.h"

#include <cstdint>

#include "core/TextSearch.h"

namespace lk {
namespace {

bool InsideText(const String& text, int32_t cursor) { return cursor >= 0 && cursor < text.Length(); }

unsigned HexValue(unsigned c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Decimal exponents beyond this overflow or underflow a double anyway. The
// clip is applied once, to the final exponent: clipping along the way would
// lose the digits that long runs of zeros or of dropped digits stand for.
constexpr int64_t kExponentLimit = 400;
// The written exponent stops growing here; with the at most 2^31 digits of
// a text the sum stays far inside 64 bits.
constexpr int64_t kWrittenExponentCap = INT64_C(1000000000000);

// 10^n by repeated squaring in extended precision: exact up to 10^27, and
// rounded once to double, like the library's pow for whole exponents, without
// linking pow's general code.
double PowerOfTen(int64_t n) {
  long double result = 1, square = 10;
  for (; n > 0; n >>= 1) {
    if (n & 1) result *= square;
    square *= square;
  }
  return static_cast<double>(result);
}

}  // namespace

int32_t ParseInteger(const String& text, int32_t& cursor) {
  if (!InsideText(text, cursor)) return kNoInteger;
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  int32_t i = cursor;
  bool negative = false;
  if (p[i] == '+' || p[i] == '-') {
    negative = p[i] == '-';
    ++i;
  }
  if (i >= n || !IsDigit(p[i])) return 0;
  int64_t value = 0;
  for (; i < n && IsDigit(p[i]); ++i)
    if (value <= INT32_MAX) value = value * 10 + (p[i] - '0');
  cursor = i;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint64_t ParseUnsigned64(const String& text, int32_t& cursor) {
  if (!InsideText(text, cursor)) return kNoUnsigned64;
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  int32_t i = cursor;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < n && IsDigit(p[i]); ++i) {
    const unsigned digit = p[i] - '0';
    if (value > (UINT64_MAX - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  cursor = i;
  return overflow ? kNoUnsigned64 : value;
}

uint64_t ParseHex(const String& text, int32_t& cursor) {
  if (!InsideText(text, cursor)) return 0;
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  uint64_t value = 0;
  int32_t i = cursor;
  for (; i < n && IsHexDigit(p[i]); ++i) value = (value << 4) | HexValue(p[i]);
  cursor = i;
  return value;
}

double ParseDouble(const char* text, int32_t length, int32_t* consumed) {
  *consumed = 0;
  if (text == nullptr || length <= 0) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  int32_t i = 0;
  bool negative = false;
  if (p[i] == '+' || p[i] == '-') {
    negative = p[i] == '-';
    ++i;
  }
  // Up to 19 significant digits are kept exactly; further integer digits
  // only scale the value.
  uint64_t mantissa = 0;
  int32_t kept = 0;
  int64_t scale = 0;
  bool digits = false;
  for (; i < length && IsDigit(p[i]); ++i) {
    digits = true;
    if (kept < 19) {
      mantissa = mantissa * 10 + (p[i] - '0');
      if (mantissa) ++kept;
    } else {
      ++scale;
    }
  }
  if (i < length && p[i] == '.') {
    int32_t j = i + 1;
    bool fraction = false;
    for (; j < length && IsDigit(p[j]); ++j) {
      fraction = true;
      if (kept < 19) {
        mantissa = mantissa * 10 + (p[j] - '0');
        if (mantissa) ++kept;
        --scale;
      }
    }
    if (digits || fraction) {
      digits = true;
      i = j;
    }
  }
  if (!digits) return 0;
  if (i < length && (p[i] == 'e' || p[i] == 'E')) {
    int32_t j = i + 1;
    bool negativeExponent = false;
    if (j < length && (p[j] == '+' || p[j] == '-')) {
      negativeExponent = p[j] == '-';
      ++j;
    }
    if (j < length && IsDigit(p[j])) {
      int64_t exponent = 0;
      for (; j < length && IsDigit(p[j]); ++j)
        if (exponent < kWrittenExponentCap) exponent = exponent * 10 + (p[j] - '0');
      scale += negativeExponent ? -exponent : exponent;
      i = j;
    }
  }
  *consumed = i;
  double value = static_cast<double>(mantissa);
  if (mantissa != 0 && scale != 0) {
    if (scale > kExponentLimit) scale = kExponentLimit;
    if (scale < -2 * kExponentLimit) scale = -2 * kExponentLimit;
    // Powers above 10^308 are infinite; a small enough value takes a first
    // step of 10^300 so that the remaining power stays finite.
    if (scale < -300) {
      value /= 1e300;
      scale += 300;
    }
    // Dividing by an exact power keeps short fractions such as 0.1 exact
    // to the last bit.
    const double power = PowerOfTen(scale > 0 ? scale : -scale);
    value = scale > 0 ? value * power : value / power;
  }
  return negative ? -value : value;
}

int32_t IntegerAnywhere(const String& text, int32_t pos) {
  int32_t start = text.FindNumberStart(pos < 0 ? 0 : pos);
  if (start < 0) return 0;
  return ParseInteger(text, start);
}

double NumberAnywhere(const String& text, int32_t pos) {
  int32_t start = text.FindNumberStart(pos < 0 ? 0 : pos);
  if (start < 0 || start >= text.Length()) return 0;
  int32_t consumed = 0;
  return ParseDouble(text.c_str() + start, text.Length() - start, &consumed);
}

int32_t HexDecode(String& text, const char* separators) {
  String digits;
  const uint8_t* p = text.Bytes();
  for (int32_t i = 0; i < text.Length(); ++i) {
    const uint8_t c = p[i];
    bool separator = false;
    for (const char* s = separators ? separators : ""; *s && !separator; ++s)
      separator = static_cast<uint8_t>(*s) == c;
    if (separator) continue;
    digits.AppendByte(c);
  }
  if (digits.Length() % 2 != 0) return -1;
  const uint8_t* d = digits.Bytes();
  for (int32_t i = 0; i < digits.Length(); ++i)
    if (!IsHexDigit(d[i])) return -2;
  String bytes;
  const int32_t count = digits.Length() / 2;
  char* out = bytes.SetLength(count);
  for (int32_t i = 0; i < count; ++i)
    out[i] = static_cast<char>((HexValue(d[2 * i]) << 4) | HexValue(d[2 * i + 1]));
  text.Swap(bytes);
  return count;
}

String Substring(const String& text, int32_t start, int32_t count) {
  if (start < 0) start = 0;
  if (start >= text.Length() || count <= 0) return String();
  if (count > text.Length() - start) count = text.Length() - start;
  return String(text.c_str() + start, count);
}

bool CutTailAt(String& text, const char* needle, String& tail, uint32_t flags) {
  const int32_t pos = text.Find(needle, 0, flags & ~kFindReturnEnd);
  if (pos < 0) return false;
  tail = Substring(text, pos);
  text.TruncateAt(pos);
  return true;
}

bool SplitAtLastByte(const String& text, uint8_t byte, String& before, String& after) {
  const int32_t pos = text.FindByteReverse(byte);
  if (pos < 0) return false;
  // Build both first: before or after may be text itself.
  String head = Substring(text, 0, pos);
  String rest = Substring(text, pos + 1);
  before.Swap(head);
  after.Swap(rest);
  return true;
}

bool TakeQuoted(String& text, int32_t pos, uint8_t quote, String& content) {
  if (pos < 0 || pos >= text.Length() || text.Bytes()[pos] != quote) return false;
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  String unescaped;
  for (int32_t i = pos + 1; i < n; ++i) {
    if (p[i] != quote) {
      unescaped.AppendByte(p[i]);
      continue;
    }
    if (i + 1 < n && p[i + 1] == quote) {
      unescaped.AppendByte(quote);
      ++i;
      continue;
    }
    text.RemoveRange(pos, i + 1 - pos);
    content.Swap(unescaped);
    return true;
  }
  return false;
}

}  // namespace lk
