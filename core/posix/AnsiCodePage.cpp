// Native stand-in for the ANSI code page: Latin-1, where every byte is the
// code point of the same value. It lets the marked-text rules run on Linux.
#include "core/MarkedText.h"

namespace lk {

String AnsiToWide(const char* text, int32_t length) {
  String out;
  length = MeasureText(text, length);
  for (int32_t i = 0; text && i < length; ++i)
    out.AppendWideUnit(static_cast<uint8_t>(text[i]));
  return out;
}

bool WideToAnsi(const uint16_t* wide, int32_t units, String& ansi) {
  String out;
  bool exact = true;
  for (int32_t i = 0; wide && i < units; ++i) {
    if (wide[i] > 0xFF) {
      out.AppendChar('?');
      exact = false;
    } else {
      out.AppendByte(static_cast<uint8_t>(wide[i]));
    }
  }
  ansi = out;
  return exact;
}

}  // namespace lk
