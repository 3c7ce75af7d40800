/*
 * Converts text between ANSI, marked UTF-8 and UTF-16, with UTF-16 as the hub: ANSI text reaches
 * UTF-8 only through AnsiToWide and then WideToUtf8. Malformed input in either Unicode form turns
 * into U+FFFD instead of an error, so callers get no failure to check. WideToMarked picks the
 * narrow form to store, and the remaining functions read, join or strip texts by looking at the
 * first character alone.
 */
#include "core/MarkedText.h"

namespace lk {

namespace {

constexpr uint16_t kReplacement = 0xFFFD;

// With kToEnd the length runs to the first zero unit; an explicit count is taken as it is and may
// span zeros. Null and other negative counts give 0, so the callers' loops never touch the
// pointer.
int32_t WideUnits(const uint16_t* wide, int32_t units) {
  if (!wide) return 0;
  if (units != kToEnd) return units < 0 ? 0 : units;
  int32_t n = 0;
  while (wide[n]) ++n;
  return n;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which WideToUtf8 ensures. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUtf8(String& out, uint32_t cp) {
  char bytes[4];
  int n;
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.Append(bytes, n);
}

void AppendWideCodePoint(String& out, uint32_t cp) {
  if (cp >= 0x10000) {
    // The offset leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, giving D83D and
    // DE00.
    cp -= 0x10000;
    out.AppendWideUnit(static_cast<uint16_t>(0xD800 | (cp >> 10)));
    out.AppendWideUnit(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
  } else {
    out.AppendWideUnit(static_cast<uint16_t>(cp));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length (at least 1) and
// the code point, or U+FFFD for an overlong, truncated or surrogate form.
int32_t DecodeUtf8(const uint8_t* text, int32_t length, int32_t i, uint32_t& cp) {
  uint8_t lead = text[i];
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  int32_t need;
  uint32_t min;
  // C0 and C1 could only start overlong forms, and leads above F4 would pass 0x10FFFF, so they
  // count as malformed single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, min = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, min = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, min = 0x10000, cp = lead & 0x07;
  } else {
    cp = kReplacement;
    return 1;
  }
  for (int32_t k = 1; k <= need; ++k) {
    if (i + k >= length || (text[i + k] & 0xC0) != 0x80) {
      cp = kReplacement;
      // The byte that broke the sequence is not consumed and gets decoded afresh: E2 82 41 gives
      // one U+FFFD and then "A".
      return k;
    }
    cp = (cp << 6) | (text[i + k] & 0x3F);
  }
  // These forms are well built but forbidden, so the whole sequence becomes one U+FFFD: E0 80 80
  // decodes to 0, below the minimum 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  return need + 1;
}

}  // namespace

bool IsMarkedText(const String& text) { return text.At(0) == static_cast<uint8_t>(kUnicodeMarker); }

bool IsMarkedText(const char* text) { return text && text[0] == kUnicodeMarker; }

String Utf8ToWide(const char* text, int32_t length) {
  String out;
  length = MeasureText(text, length);
  if (!text || length <= 0) return out;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < length;) {
    uint32_t cp;
    i += DecodeUtf8(bytes, length, i, cp);
    AppendWideCodePoint(out, cp);
  }
  return out;
}

String WideToUtf8(const uint16_t* wide, int32_t units) {
  String out;
  units = WideUnits(wide, units);
  for (int32_t i = 0; i < units; ++i) {
    uint32_t cp = wide[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      // Skips the low surrogate, which the next round would otherwise replace as unpaired.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

String MarkedToWide(const String& text) {
  if (IsMarkedText(text)) return Utf8ToWide(text.c_str() + 1, text.Length() - 1);
  return AnsiToWide(text.c_str(), text.Length());
}

String WideToMarked(const uint16_t* wide, int32_t units) {
  units = WideUnits(wide, units);
  bool ascii = true;
  for (int32_t i = 0; i < units && ascii; ++i) ascii = wide[i] < 0x80;
  if (ascii) {
    String out;
    if (units > 0) {
      char* p = out.SetLength(units);
      for (int32_t i = 0; i < units; ++i) p[i] = static_cast<char>(wide[i]);
    }
    return out;
  }
  String ansi;
  // On false, ansi has "?" where characters were lost, so it is dropped and the text is encoded
  // again from the wide units.
  if (WideToAnsi(wide, units, ansi)) return ansi;
  String marked(&kUnicodeMarker, 1);
  marked.Append(WideToUtf8(wide, units));
  return marked;
}

String WideToMarked(const String& wide) { return WideToMarked(wide.Wide(), wide.WideLength()); }

String ToMarkedUtf8(const String& text) {
  if (text.IsEmpty() || IsMarkedText(text)) return text;
  String wide = AnsiToWide(text.c_str(), text.Length());
  String marked(&kUnicodeMarker, 1);
  marked.Append(WideToUtf8(wide.Wide(), wide.WideLength()));
  return marked;
}

String MarkedToUtf8(const String& text) {
  if (IsMarkedText(text)) return String(text.c_str() + 1, text.Length() - 1);
  String wide = AnsiToWide(text.c_str(), text.Length());
  return WideToUtf8(wide.Wide(), wide.WideLength());
}

String ConcatMarked(const String& first, const String& second) {
  if (!IsMarkedText(first) && !IsMarkedText(second)) return first + second;
  // ToMarkedUtf8 leaves an empty text without a marker, so going on would produce UTF-8 bytes that
  // read as ANSI. The second text is marked here and can be returned whole.
  if (first.IsEmpty()) return second;
  String out = ToMarkedUtf8(first);
  out.Append(MarkedToUtf8(second));
  return out;
}

String WithoutMarker(const String& text) {
  if (!IsMarkedText(text)) return text;
  return String(text.c_str() + 1, text.Length() - 1);
}

}  // namespace lk
