/*
 * Brings log text that mixes ANSI bytes with marked UTF-8 values into the one encoding of the log
 * file. EncodeLogText has LogTextToWide turn the text into UTF-16, tries the code page when the
 * file is ANSI, and otherwise produces UTF-8. If that turns an ANSI file with content into a UTF-8
 * one, the result says so, and the earlier content has to go through AnsiLogToUtf8 before the new
 * bytes are added.
 */
#include "installer/LogEncoding.h"

#include "core/MarkedText.h"

namespace sea {

namespace {

// The length of the valid UTF-8 sequence (2 to 4 bytes) at text[i], or 0.
int32_t Utf8SequenceAt(const lk::String& text, int32_t i) {
  const uint8_t lead = text.At(i);
  int32_t need;
  // 0xC0 and 0xC1 could only open overlong two-byte forms, and 0x80 to 0xBF are continuation
  // bytes, so none of them counts as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
  } else {
    return 0;
  }
  // `need` counts the bytes after the lead, so the last one sits at i + need; a sequence cut off
  // by the end of the text is refused.
  if (i + need >= text.Length()) return 0;
  for (int32_t k = 1; k <= need; ++k)
    if ((text.At(i + k) & 0xC0) != 0x80) return 0;
  const uint8_t second = text.At(i + 1);
  // Overlong three- and four-byte forms, surrogates and code points beyond
  // U+10FFFF are no UTF-8.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90))
    return 0;
  return need + 1;
}

bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

bool MarkerAt(const lk::String& text, int32_t i) {
  const uint8_t a = text.At(i + 1), b = text.At(i + 2), c = text.At(i + 3);
  if (lk::IsLetter(a) && b == ':' && c == '\\') return true;
  if (a == '\\' && b == '\\') return true;
  for (int32_t k = i + 1; k < text.Length() && !IsLineEnd(text.At(k)); ++k)
    if (text.At(k) >= 0x80) return Utf8SequenceAt(text, k) > 0;
  return false;
}

void AppendAnsi(lk::String& wide, const lk::String& text, int32_t from, int32_t to) {
  if (to <= from) return;
  const lk::String part = lk::AnsiToWide(text.c_str() + from, to - from);
  for (int32_t k = 0; k < part.WideLength(); ++k) wide.AppendWideUnit(part.Wide()[k]);
}

}  // namespace

LogEncoding EncodingOfLog(const lk::String& firstBytes) {
  return firstBytes.BeginsWith(kUtf8ByteOrderMark) ? LogEncoding::kUtf8 : LogEncoding::kAnsi;
}

lk::String LogTextToWide(const lk::String& text) {
  lk::String wide;
  bool marked = false;  // within a marked value: until the end of the line
  // Start of the ANSI bytes not yet converted. They are converted as a run, not one by one,
  // because a character of the code page may take more than one byte.
  int32_t ansiFrom = 0;
  for (int32_t i = 0; i < text.Length();) {
    const uint8_t c = text.At(i);
    if (IsLineEnd(c)) marked = false;
    if (c == '|' && MarkerAt(text, i)) {
      AppendAnsi(wide, text, ansiFrom, i);
      marked = true;
      // Steps over the "|" so that it lands in no run: for "a|" followed by C3 A9, "a" is
      // converted as ANSI, the marker is dropped and the two bytes become U+00E9.
      ansiFrom = ++i;
      continue;
    }
    // Outside a marked value, high bytes stay ANSI even if they would form valid UTF-8; inside
    // one, a byte that opens no valid sequence falls back to ANSI.
    const int32_t sequence = marked && c >= 0x80 ? Utf8SequenceAt(text, i) : 0;
    if (sequence > 0) {
      AppendAnsi(wide, text, ansiFrom, i);
      const lk::String part = lk::Utf8ToWide(text.c_str() + i, sequence);
      for (int32_t k = 0; k < part.WideLength(); ++k) wide.AppendWideUnit(part.Wide()[k]);
      i += sequence;
      ansiFrom = i;
      continue;
    }
    ++i;
  }
  AppendAnsi(wide, text, ansiFrom, text.Length());
  return wide;
}

EncodedLogText EncodeLogText(const lk::String& text, LogEncoding file, bool hasContent) {
  EncodedLogText out;
  const lk::String wide = LogTextToWide(text);
  if (file == LogEncoding::kAnsi && lk::WideToAnsi(wide.Wide(), wide.WideLength(), out.Bytes)) {
    out.Encoding = LogEncoding::kAnsi;
    return out;
  }
  out.Encoding = LogEncoding::kUtf8;
  // An empty ANSI file has nothing to convert and simply starts out as UTF-8.
  out.ConvertEarlierContent = file == LogEncoding::kAnsi && hasContent;
  out.Bytes.Clear();
  // A new file gets the mark; so does an ANSI file, whose converted content
  // is written in front of this text with its own mark.
  if (!hasContent) out.Bytes.Append(kUtf8ByteOrderMark);
  out.Bytes.Append(lk::WideToUtf8(wide.Wide(), wide.WideLength()));
  return out;
}

lk::String AnsiLogToUtf8(const lk::String& ansi) {
  // Markers are not interpreted here: a "|" already in the file is kept as text.
  const lk::String wide = lk::AnsiToWide(ansi.c_str(), ansi.Length());
  lk::String out(kUtf8ByteOrderMark);
  out.Append(lk::WideToUtf8(wide.Wide(), wide.WideLength()));
  return out;
}

}  // namespace sea
