// Runs the number parsers and extraction helpers on arbitrary text. None may
// crash or read outside the text; cursors stay inside it, a failed helper
// leaves its strings alone, and the decimal parser agrees with strtod on
// the texts whose grammar they share.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/NumberParse.h"
#include "core/String.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The grammar ParseDouble reads: sign, digits, one point, digits, exponent.
// strtod also reads "inf", "nan" and hexadecimal forms; those are left out.
bool PlainDecimal(const std::string& s) {
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int32_t cursorStart = static_cast<int32_t>(static_cast<int8_t>(data[0]));
  const lk::String text(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));
  const int32_t n = text.Length();

  int32_t cursor = cursorStart;
  (void)lk::ParseInteger(text, cursor);
  Check(cursor == cursorStart || (cursor > cursorStart && cursor <= n));
  cursor = cursorStart;
  (void)lk::ParseUnsigned64(text, cursor);
  Check(cursor == cursorStart || (cursor > cursorStart && cursor <= n));
  cursor = cursorStart;
  (void)lk::ParseHex(text, cursor);
  Check(cursor == cursorStart || (cursor > cursorStart && cursor <= n));

  int32_t consumed = -1;
  const double value = lk::ParseDouble(text.c_str(), n, &consumed);
  Check(consumed >= 0 && consumed <= n);
  if (consumed == 0) Check(value == 0);
  (void)lk::IntegerAnywhere(text, cursorStart);
  (void)lk::NumberAnywhere(text, cursorStart);

  // Against strtod, on the bytes that were consumed: same value to within
  // rounding of the last bits.
  const std::string number(text.c_str(), static_cast<size_t>(consumed));
  if (consumed > 0 && consumed <= 64 && PlainDecimal(number)) {
    char* end = nullptr;
    const double reference = std::strtod(number.c_str(), &end);
    Check(end == number.c_str() + number.size());
    if (std::isfinite(reference) && std::fabs(reference) > 1e-300) {
      Check(std::fabs(value - reference) <= std::fabs(reference) * 1e-14);
    }
  }

  lk::String hex = text;
  const int32_t decoded = lk::HexDecode(hex, " -:");
  if (decoded < 0) {
    Check(hex == text);
  } else {
    Check(decoded == hex.Length() && decoded <= n / 2 && hex.CheckIntegrity() == 0);
  }

  lk::String quoted = text;
  lk::String content("untouched");
  if (lk::TakeQuoted(quoted, cursorStart, '"', content)) {
    Check(quoted.Length() <= n - 2 && content.Length() <= n - 2);
    Check(quoted.CheckIntegrity() == 0 && content.CheckIntegrity() == 0);
  } else {
    Check(quoted == text && content.Equals("untouched"));
  }

  lk::String before, after;
  if (lk::SplitAtLastByte(text, '=', before, after)) Check(before.Length() + after.Length() == n - 1);

  lk::String head = text;
  lk::String tail;
  if (lk::CutTailAt(head, "=", tail)) Check(head.Length() + tail.Length() == n);
  else Check(head == text);

  const lk::String part = lk::Substring(text, cursorStart, static_cast<int32_t>(data[0]));
  Check(part.Length() <= n);
  return 0;
}
