#include "core/PathKey.h"

#include "core/MarkedText.h"

namespace lk {

uint16_t FoldCaseUnit(uint16_t u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<uint16_t>(u + 32) : u;
  // Latin-1: À to Þ without the multiplication sign.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<uint16_t>(u + 32);
  // Latin Extended-A pairs its letters: upper case on the even units in two
  // runs, on the odd ones in the two runs between them.
  if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) return static_cast<uint16_t>(u | 1);
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E))
    return (u & 1) ? static_cast<uint16_t>(u + 1) : u;
  if (u == 0x178) return 0xFF;
  // Greek capitals (U+03A2 is unassigned) and their accented forms.
  if ((u >= 0x391 && u <= 0x3AB && u != 0x3A2)) return static_cast<uint16_t>(u + 32);
  if (u == 0x386) return 0x3AC;
  if (u >= 0x388 && u <= 0x38A) return static_cast<uint16_t>(u + 37);
  if (u == 0x38C) return 0x3CC;
  if (u == 0x38E || u == 0x38F) return static_cast<uint16_t>(u + 63);
  // Cyrillic: Ѐ to Џ, then А to Я.
  if (u >= 0x400 && u <= 0x40F) return static_cast<uint16_t>(u + 80);
  if (u >= 0x410 && u <= 0x42F) return static_cast<uint16_t>(u + 32);
  return u;
}

String PathKey(const String& path) {
  // A marked text of ASCII only is the same name as the unmarked one.
  String bare = WithoutMarker(path);
  bool ascii = true;
  for (int32_t i = 0; i < bare.Length() && ascii; ++i) ascii = bare.At(i) < 0x80;
  if (ascii) {
    bare.ToLower();
    return bare;
  }
  const String wide = MarkedToWide(path);
  String folded;
  for (int32_t i = 0; i < wide.WideLength(); ++i) folded.AppendWideUnit(FoldCaseUnit(wide.Wide()[i]));
  String key(&kUnicodeMarker, 1);
  key.Append(WideToUtf8(folded.Wide(), folded.WideLength()));
  return key;
}

bool SamePath(const String& a, const String& b) { return PathKey(a) == PathKey(b); }

}  // namespace lk
