#include "core/TextFormat.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace lk {
namespace {

// Writes into the caller's buffer while there is room and counts every byte,
// so the result is the length of the whole text.
class Output {
 public:
  Output(char* out, size_t size) : out_(out), size_(size) {}

  void Put(char c) {
    if (used_ + 1 < size_) out_[used_] = c;
    ++used_;
  }
  void Put(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(text[i]);
  }
  void Repeat(char c, long n) {
    for (; n > 0; --n) Put(c);
  }
  int Finish() {
    if (size_ > 0) out_[used_ < size_ ? used_ : size_ - 1] = 0;
    return used_ > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(used_);
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  long width = 0;
  long precision = -1;  // none
  char conversion = 0;
};

enum class Length { Default, Char, Short, Long, LongLong, IntMax, Size, Ptrdiff, LongDouble };

// One field: prefix (sign, "0x"), then the precision's zeros, then the body,
// padded to the width with spaces, or with zeros after the prefix.
void Field(Output& out, const Spec& spec, bool zeroPad, const char* prefix, size_t prefixLength, long zeros,
           const char* body, size_t bodyLength) {
  const long length = static_cast<long>(prefixLength + bodyLength) + zeros;
  const long pad = spec.width > length ? spec.width - length : 0;
  if (!spec.left && !zeroPad) out.Repeat(' ', pad);
  out.Put(prefix, prefixLength);
  if (!spec.left && zeroPad) out.Repeat('0', pad);
  out.Repeat('0', zeros);
  out.Put(body, bodyLength);
  if (spec.left) out.Repeat(' ', pad);
}

void Integer(Output& out, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned) {
  const char c = spec.conversion;
  const unsigned base = (c == 'o') ? 8 : (c == 'x' || c == 'X' || c == 'p') ? 16 : 10;
  const char* symbols = (c == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  size_t count = 0;
  for (uint64_t v = magnitude; v != 0; v /= base) digits[sizeof digits - 1 - count++] = symbols[v % base];
  // Precision 0 prints no digit for the value 0.
  if (magnitude == 0 && spec.precision != 0) digits[sizeof digits - 1 - count++] = '0';
  long zeros = spec.precision > static_cast<long>(count) ? spec.precision - static_cast<long>(count) : 0;
  char prefix[2];
  size_t prefixLength = 0;
  if (isSigned) {
    if (negative)
      prefix[prefixLength++] = '-';
    else if (spec.plus)
      prefix[prefixLength++] = '+';
    else if (spec.space)
      prefix[prefixLength++] = ' ';
  }
  if (c == 'o' && spec.alt && zeros == 0 && (count == 0 || digits[sizeof digits - count] != '0')) zeros = 1;
  if ((c == 'x' || c == 'X') && spec.alt && magnitude != 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = c;
  }
  if (c == 'p') {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = 'x';
  }
  Field(out, spec, spec.zero && !spec.left && spec.precision < 0, prefix, prefixLength, zeros,
        digits + sizeof digits - count, count);
}

// ---- floating values -------------------------------------------------------

// The exact decimal expansion of a finite positive double: the value is
// 0.d1 d2 d3 ... x 10^point, without leading or trailing zeros (count 0 for
// zero). Every double has a finite expansion: at most 309 digits before the
// point and 1,074 after it.
struct Decimal {
  char digits[1100 + 320];
  int count = 0;
  int point = 0;
};

// A little-endian big number with room for 2^1077 and a factor of 10.
struct Big {
  static constexpr int kWords = 36;
  uint32_t word[kWords] = {};
  int used = 0;  // words in use; the top one is non-zero

  bool IsZero() const { return used == 0; }
  void Trim() {
    while (used > 0 && word[used - 1] == 0) --used;
  }
  // The 64-bit value shifted left by `shift` bits.
  void Set(uint64_t value, int shift) {
    for (int i = 0; i < kWords; ++i) word[i] = 0;
    const int wordShift = shift / 32, bitShift = shift % 32;
    const uint32_t parts[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    for (int i = 0; i < 2; ++i) {
      const uint64_t moved = static_cast<uint64_t>(parts[i]) << bitShift;
      word[wordShift + i] |= static_cast<uint32_t>(moved);
      word[wordShift + i + 1] |= static_cast<uint32_t>(moved >> 32);
    }
    used = kWords;
    Trim();
  }
  // Multiplies by a small factor and adds a small value.
  void MultiplyAdd(uint32_t factor, uint32_t add) {
    uint64_t carry = add;
    for (int i = 0; i < used; ++i) {
      const uint64_t v = static_cast<uint64_t>(word[i]) * factor + carry;
      word[i] = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry) word[used++] = static_cast<uint32_t>(carry);
  }
  // Divides by a small divisor and returns the remainder.
  uint32_t Divide(uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = used - 1; i >= 0; --i) {
      const uint64_t v = (remainder << 32) | word[i];
      word[i] = static_cast<uint32_t>(v / divisor);
      remainder = v % divisor;
    }
    Trim();
    return static_cast<uint32_t>(remainder);
  }
  // Removes and returns the bits from `bit` upwards (a small number here).
  uint32_t TakeFrom(int bit) {
    const int w = bit / 32, b = bit % 32;
    uint64_t high = 0;
    for (int i = used - 1; i >= w; --i) high = (high << 32) | word[i];
    high >>= b;
    for (int i = w + 1; i < used; ++i) word[i] = 0;
    if (w < used) word[w] &= (b == 0) ? 0u : ((1u << b) - 1);
    Trim();
    return static_cast<uint32_t>(high);
  }
};

void Expand(double value, Decimal& d) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((UINT64_C(1) << 52) - 1);
  int exponent = -1074;
  if (field != 0) {
    mantissa |= UINT64_C(1) << 52;
    exponent = field - 1075;
  }
  d.count = 0;
  d.point = 0;
  if (mantissa == 0) return;

  // Digits before the point, found from the right in groups of nine.
  Big big;
  if (exponent >= 0)
    big.Set(mantissa, exponent);
  else
    big.Set(-exponent < 64 ? mantissa >> -exponent : 0, 0);
  char reversed[320];
  int n = 0;
  while (!big.IsZero()) {
    uint32_t group = big.Divide(1000000000u);
    for (int i = 0; i < 9; ++i, group /= 10) reversed[n++] = static_cast<char>('0' + group % 10);
  }
  while (n > 0 && reversed[n - 1] == '0') --n;
  for (int i = 0; i < n; ++i) d.digits[i] = reversed[n - 1 - i];
  d.count = n;
  d.point = n;

  // Digits after the point: the fraction times ten, one digit at a time.
  if (exponent < 0) {
    const int bitsBelow = -exponent;
    big.Set(bitsBelow < 64 ? mantissa & ((UINT64_C(1) << bitsBelow) - 1) : mantissa, 0);
    while (!big.IsZero()) {
      big.MultiplyAdd(10, 0);
      const char digit = static_cast<char>('0' + big.TakeFrom(bitsBelow));
      if (d.count == 0 && digit == '0') {
        --d.point;  // a leading zero of a value below 1
        continue;
      }
      d.digits[d.count++] = digit;
    }
  }
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

// Keeps `keep` significant digits, rounding half to even.
void Round(Decimal& d, int keep) {
  if (keep >= d.count) return;
  if (keep < 0) {
    d.count = 0;
    return;
  }
  const char next = d.digits[keep];
  bool up = next > '5';
  if (next == '5') {
    up = keep + 1 < d.count;  // anything after the 5 makes it more than half
    if (!up && keep > 0) up = ((d.digits[keep - 1] - '0') & 1) != 0;
  }
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    if (i < 0) {
      d.digits[0] = '1';
      d.count = 1;
      ++d.point;
    } else {
      ++d.digits[i];
      d.count = i + 1;
    }
  }
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

void Floating(Output& out, const Spec& spec, double value) {
  const char c = spec.conversion;
  const bool upper = c == 'E' || c == 'F' || c == 'G';
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char sign[1];
  size_t signLength = 0;
  if (bits >> 63)
    sign[signLength++] = '-';
  else if (spec.plus)
    sign[signLength++] = '+';
  else if (spec.space)
    sign[signLength++] = ' ';
  if (((bits >> 52) & 0x7FF) == 0x7FF) {
    const bool nan = (bits & ((UINT64_C(1) << 52) - 1)) != 0;
    Field(out, spec, false, sign, signLength, 0, nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), 3);
    return;
  }
  if (signLength && sign[0] == '-') value = -value;

  Decimal d;
  Expand(value, d);
  long precision = spec.precision < 0 ? 6 : spec.precision;
  bool exponential = c == 'e' || c == 'E';
  bool trimZeros = false;
  if (c == 'g' || c == 'G') {
    if (precision == 0) precision = 1;
    const int big = precision > 1200 ? 1200 : static_cast<int>(precision);
    Round(d, big);
    const long x = d.count == 0 ? 0 : d.point - 1;
    exponential = !(x < precision && x >= -4);
    precision = exponential ? precision - 1 : precision - 1 - x;
    trimZeros = !spec.alt;
  } else if (exponential) {
    Round(d, precision >= 1200 ? 1200 : static_cast<int>(precision) + 1);
  } else {
    const long keep = d.point + precision;
    Round(d, keep >= 1200 ? 1200 : static_cast<int>(keep));
  }

  // pointAt: how many of the digits stand before the point.
  const int pointAt = exponential ? 1 : d.point;
  if (trimZeros) {
    const long needed = d.count - pointAt;
    if (precision > needed) precision = needed > 0 ? needed : 0;
  }
  char exponentText[8];
  size_t exponentLength = 0;
  if (exponential) {
    long x = d.count == 0 ? 0 : d.point - 1;
    exponentText[exponentLength++] = upper ? 'E' : 'e';
    exponentText[exponentLength++] = x < 0 ? '-' : '+';
    if (x < 0) x = -x;
    char r[6];
    int n = 0;
    for (; x != 0 || n < 2; x /= 10) r[n++] = static_cast<char>('0' + x % 10);
    while (n > 0) exponentText[exponentLength++] = r[--n];
  }
  const long integerLength = pointAt > 0 ? pointAt : 1;
  const bool dot = precision > 0 || spec.alt;
  const long length = static_cast<long>(signLength) + integerLength + (dot ? 1 : 0) + precision +
                      static_cast<long>(exponentLength);
  const long pad = spec.width > length ? spec.width - length : 0;
  const bool zeroPad = spec.zero && !spec.left;
  auto digitAt = [&](long index) { return index >= 0 && index < d.count ? d.digits[index] : '0'; };

  if (!spec.left && !zeroPad) out.Repeat(' ', pad);
  out.Put(sign, signLength);
  if (!spec.left && zeroPad) out.Repeat('0', pad);
  if (pointAt > 0)
    for (long i = 0; i < pointAt; ++i) out.Put(digitAt(i));
  else
    out.Put('0');
  if (dot) out.Put('.');
  for (long i = 0; i < precision; ++i) out.Put(digitAt(pointAt + i));
  out.Put(exponentText, exponentLength);
  if (spec.left) out.Repeat(' ', pad);
}

long ReadNumber(const char*& p) {
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (n < 100000000) n = n * 10 + (*p - '0');
  return n;
}

}  // namespace

int FormatV(char* buffer, size_t size, const char* format, va_list args) {
  Output out(buffer, size);
  const char* p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    const char* start = p++;
    Spec spec;
    for (;; ++p) {
      if (*p == '-')
        spec.left = true;
      else if (*p == '+')
        spec.plus = true;
      else if (*p == ' ')
        spec.space = true;
      else if (*p == '#')
        spec.alt = true;
      else if (*p == '0')
        spec.zero = true;
      else
        break;
    }
    if (*p == '*') {
      ++p;
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
    } else {
      spec.width = ReadNumber(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        const int precision = va_arg(args, int);
        spec.precision = precision < 0 ? -1 : precision;
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    Length length = Length::Default;
    if (*p == 'h') {
      length = (*++p == 'h') ? (++p, Length::Char) : Length::Short;
    } else if (*p == 'l') {
      length = (*++p == 'l') ? (++p, Length::LongLong) : Length::Long;
    } else if (*p == 'L') {
      ++p;
      length = Length::LongDouble;
    } else if (*p == 'j') {
      ++p;
      length = Length::IntMax;
    } else if (*p == 'z') {
      ++p;
      length = Length::Size;
    } else if (*p == 't') {
      ++p;
      length = Length::Ptrdiff;
    } else if (*p == 'I') {
      if (p[1] == '6' && p[2] == '4') {
        p += 3;
        length = Length::LongLong;
      } else if (p[1] == '3' && p[2] == '2') {
        p += 3;
      } else {
        ++p;
        length = Length::Size;
      }
    }
    spec.conversion = *p;
    if (*p) ++p;
    switch (spec.conversion) {
      case 'd':
      case 'i': {
        int64_t v;
        switch (length) {
          case Length::Char: v = static_cast<signed char>(va_arg(args, int)); break;
          case Length::Short: v = static_cast<short>(va_arg(args, int)); break;
          case Length::Long: v = va_arg(args, long); break;
          case Length::LongLong:
          case Length::LongDouble: v = va_arg(args, long long); break;
          case Length::IntMax: v = va_arg(args, intmax_t); break;
          case Length::Size:
          case Length::Ptrdiff: v = va_arg(args, ptrdiff_t); break;
          default: v = va_arg(args, int); break;
        }
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        Integer(out, spec, magnitude, v < 0, true);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        uint64_t v;
        switch (length) {
          case Length::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
          case Length::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Length::Long: v = va_arg(args, unsigned long); break;
          case Length::LongLong:
          case Length::LongDouble: v = va_arg(args, unsigned long long); break;
          case Length::IntMax: v = va_arg(args, uintmax_t); break;
          case Length::Size:
          case Length::Ptrdiff: v = va_arg(args, size_t); break;
          default: v = va_arg(args, unsigned); break;
        }
        Integer(out, spec, v, false, false);
        break;
      }
      case 'p': {
        const void* pointer = va_arg(args, void*);
        if (pointer == nullptr) {
          Field(out, spec, false, "", 0, 0, "(nil)", 5);
        } else {
          spec.alt = false;
          Integer(out, spec, reinterpret_cast<uintptr_t>(pointer), false, false);
        }
        break;
      }
      case 'c': {
        const char ch = static_cast<char>(va_arg(args, int));
        Field(out, spec, false, "", 0, 0, &ch, 1);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = (spec.precision < 0 || spec.precision >= 6) ? "(null)" : "";
        size_t n = 0;
        while (text[n] && (spec.precision < 0 || n < static_cast<size_t>(spec.precision))) ++n;
        Field(out, spec, false, "", 0, 0, text, n);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const double v = length == Length::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                      : va_arg(args, double);
        Floating(out, spec, v);
        break;
      }
      case 'n':
        (void)va_arg(args, void*);
        break;
      case '%':
        out.Put('%');
        break;
      default:
        out.Put(start, static_cast<size_t>(p - start));
        break;
    }
  }
  return out.Finish();
}

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatV(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace lk
