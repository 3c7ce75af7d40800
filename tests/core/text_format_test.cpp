// The library's formatter against the host C library's snprintf: the same
// texts for the conversions both define, and the C99 length rules.
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace lk {
namespace {

// Runs one format and one argument list through both formatters and requires equal text and an
// equal returned length, so a wrong length fails even when the text agrees.
template <typename... Args>
void ExpectSame(const char* format, Args... args) {
  char ours[2048], host[2048];
  const int n = FormatText(ours, sizeof ours, format, args...);
  const int m = std::snprintf(host, sizeof host, format, args...);
  EXPECT_EQ(std::string(host), std::string(ours)) << "format \"" << format << "\"";
  EXPECT_EQ(m, n) << "format \"" << format << "\"";
}

TEST(TextFormat, IntegersTextsAndFlags) {
  // Zero is the telling value for the precision forms: "%.0d" prints nothing, "%+.0d" only the
  // sign, and "%#.0o" still one 0. The closing bar makes trailing padding visible, as in "+007
  // |" for 7 with "%-+8.3d|".
  const char* intFormats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-+8.3d|",
                              "%.0d", "%+.0d", "%x", "%#x", "%#X", "%08x", "%#08x", "%o", "%#o", "%#.0o",
                              "%u", "%c", "%-3c|", "%05c", "%%d=%d%%", "%*d", "%-*d|"};
  const int intValues[] = {0, 1, -1, 7, 42, -42, 255, 65535, 123456789, INT32_MIN, INT32_MAX};
  for (const char* f : intFormats) {
    for (int v : intValues) {
      // A star takes an int of its own, so the width 6 must precede the value. For %c the value is
      // masked to 'A' through 'P' (-1 gives 15, hence 'P'), because a zero byte would end the
      // compared text early.
      if (std::strchr(f, '*'))
        ExpectSame(f, 6, v);
      else if (std::strchr(f, 'c'))
        ExpectSame(f, 'A' + (v & 15));
      else
        ExpectSame(f, v);
    }
  }
  ExpectSame("%lld %llu %llx", static_cast<long long>(INT64_MIN), static_cast<unsigned long long>(UINT64_MAX),
             static_cast<unsigned long long>(0x123456789ABCDEFull));
  // The arguments arrive as int and the length modifier must narrow them: 300 - 256 = 44 for both
  // hh forms, 70000 - 65536 = 4464 for both h forms.
  ExpectSame("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
  ExpectSame("%ld %lu %zu %jd", -5L, 5UL, static_cast<size_t>(12345), static_cast<intmax_t>(-9));
  ExpectSame("[%s] [%10s] [%-10s] [%.2s] [%5.1s] [%05s]", "text", "text", "text", "text", "text", "ab");
  // Star arguments are taken in order, width before precision: 6 and 2 give four spaces and "ab".
  ExpectSame("[%.*s] [%*.*s]", 3, "abcdef", 6, 2, "abcdef");
  ExpectSame("%s %.8s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
  ExpectSame("%p %p", static_cast<void*>(nullptr), reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
  ExpectSame("Vector<%s>[%d]\r\nmax_index = %d", "String", 5, 4);
  ExpectSame("%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)", "Out of memory", "Close programs", 4096u, 4096u);
}

TEST(TextFormat, FloatingValuesInEveryForm) {
  const char* formats[] = {"%f", "%.0f", "%.1f", "%.2f", "%.3f", "%10.2f", "%-10.2f|", "%010.2f", "%+.2f",
                           "% .2f", "%#.0f", "%e", "%.0e", "%.3e", "%E", "%#.0e", "%12.4e", "%g", "%.1g",
                           "%.3g", "%.10g", "%.15g", "%.17g", "%#g", "%G", "%-12g|", "%012g", "%.40f", "%.30e"};
  // 0.5, 1.5, 2.5, 0.125 and 0.375 are exact in binary, so they are true ties and go to the even
  // digit: "%.0f" gives 0, 2 and 2. 1.005 is stored slightly below its decimal form, so "%.2f"
  // gives 1.00. The ends of the range and the smallest subnormal need the longest digit strings.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.125,
                           0.375,
                           1.005,
                           0.1,
                           1.0 / 3,
                           2.0 / 3,
                           9.995,
                           9.9999999,
                           99.5,
                           999999.5,
                           123456789.0,
                           1e15,
                           1e16,
                           1e21,
                           1e22,
                           1e23,
                           0.0001,
                           0.00001,
                           1.25e-7,
                           6.02214076e23,
                           1.7976931348623157e308,
                           2.2250738585072014e-308,
                           4.9406564584124654e-324,
                           1536.0 / 1024,
                           123456789012.0 / 1048576,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const char* f : formats)
    for (double v : values)
      if (!(std::strcmp(f, "%#g") == 0 && v == 999999.5)) ExpectSame(f, v);
  // glibc drops the zeros that "#" keeps when rounding carries into a new
  // digit ("1.e+06"); C99 keeps them.
  char buffer[32];
  // Six significant digits round 999999.5 up to 1000000. Its exponent 6 is no longer below the
  // precision, so %g changes to exponent form, and "#" keeps the five zeros.
  FormatText(buffer, sizeof buffer, "%#g", 999999.5);
  EXPECT_STREQ("1.00000e+06", buffer);
  ExpectSame("%.2f KB|%.1f seconds|%.15g", 1023.99, 2.25, 0.8);
}

TEST(TextFormat, RoundsLikeTheHostOverManyValues) {
  // Values spread over the whole range, from a fixed linear congruential
  // sequence of bit patterns, and the halves of a run of integers.
  uint64_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    // Unsigned overflow wraps by definition, so each run tests the same bit patterns.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    double v;
    std::memcpy(&v, &state, sizeof v);
    if (std::isnan(v)) continue;
    ExpectSame("%.17g|%.3e|%g|%.15g", v, v, v, v);
    // Fixed notation writes out every integer digit, over 300 for the largest doubles; the bound
    // keeps that part to 30.
    if (std::fabs(v) < 1e30) ExpectSame("%.2f|%.0f|%f", v, v, v);
  }
  // i + 0.5 is an exact tie for "%.0f". The others equal (i + 1) / 20 and (i + 1) / 200, which for
  // even i lie at or beside the midpoint of two printable values.
  for (int i = 0; i < 200; ++i) ExpectSame("%.0f %.1f %.2f", i + 0.5, i / 20.0 + 0.05, i / 200.0 + 0.005);
}

TEST(TextFormat, TruncatesAndReportsTheWholeLength) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // The whole text "abcdef-1234" has 11 characters. A size of 5 leaves room for four and the
  // terminating zero at index 4, so index 5 must keep its 'x'.
  EXPECT_EQ(11, FormatText(buffer, 5, "%s-%d", "abcdef", 1234));
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ('x', buffer[5]);
  EXPECT_EQ(3, FormatText(nullptr, 0, "%d", 123));
  // Seven characters and the terminating zero fill the 8 bytes exactly, the largest text that is
  // not cut.
  EXPECT_EQ(7, FormatText(buffer, sizeof buffer, "%.2f", 1234.5));
  EXPECT_STREQ("1234.50", buffer);
  EXPECT_EQ(0, FormatText(buffer, sizeof buffer, nullptr));
  EXPECT_STREQ("", buffer);
}

TEST(TextFormat, WindowsLengthsAndOddConversions) {
  char buffer[128];
  FormatText(buffer, sizeof buffer, "%I64d %I64u %I32d %Id", static_cast<long long>(-3),
             static_cast<unsigned long long>(UINT64_MAX), 7, static_cast<ptrdiff_t>(-2));
  EXPECT_STREQ("-3 18446744073709551615 7 -2", buffer);
  // %n stores nothing; an unknown conversion and a lone % stay as written.
  int untouched = 99;
  // The last % stands directly before the terminating zero, where parsing has to stop. For "%5k"
  // the width is written out again along with the letter.
  FormatText(buffer, sizeof buffer, "a%nb %y %5k %", &untouched);
  EXPECT_STREQ("ab %y %5k %", buffer);
  EXPECT_EQ(99, untouched);
}

}  // namespace
}  // namespace lk
