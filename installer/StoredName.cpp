/*
 * Judges names purely as text and returns the first fault found, without asking the file system.
 * Both checks begin with Prepare, which strips the marker and settles the length, so the later
 * steps rely on that length and not on a terminator. CheckStoredName then tests the start of the
 * name, its characters and finally each component. CheckDestinationName shares the character scan
 * and the device test but leaves out the rest.
 */
#include "installer/StoredName.h"

#include <cstring>

namespace sea {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Separators are not listed because they split components and are judged by the callers.
bool IsReservedCharacter(char c) {
  return c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Only the first argument is folded, so the second must already be upper case; both need at least
// length bytes.
bool SameAsciiNoCase(const char* text, const char* upper, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// UTF-16 units of one component: UTF-8 sequences of four bytes are two
// units, other sequences one; ANSI text counts a unit per byte, which is
// never fewer than the real count.
int32_t ComponentUnits(const char* text, int32_t length, bool utf8) {
  if (!utf8) return length;
  int32_t units = 0;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // A lead byte from 0xF0 up starts a four-byte sequence, which needs a surrogate pair. One
    // ASCII letter, one two-byte and one four-byte sequence are 7 bytes but 1 + 1 + 2 = 4 units.
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Text and length after the marker, with kToEnd measured.
void Prepare(const char*& text, int32_t& length, bool& utf8) {
  // Null is treated as empty text whatever length came with it, so both checks report kEmpty.
  if (text == nullptr) {
    text = "";
    length = 0;
  }
  if (length == lk::kToEnd) length = static_cast<int32_t>(std::strlen(text));
  // "|" is itself a reserved character, so a leading one can only be the marker; in "||a" the
  // second one remains and is refused. The marker alone leaves length 0.
  utf8 = length > 0 && text[0] == '|';
  if (utf8) {
    ++text;
    --length;
  }
}

// A colonAllowedAt of -1 matches no index and so refuses every colon.
StoredNameFault CheckCharacters(const char* text, int32_t length, int32_t colonAllowedAt) {
  for (int32_t i = 0; i < length; ++i) {
    // Unsigned, because bytes from 0x80 up could be negative as plain char and would then pass for
    // control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return StoredNameFault::kControlCharacter;
    if (IsReservedCharacter(static_cast<char>(c)) && !(c == ':' && i == colonAllowedAt))
      return StoredNameFault::kReservedCharacter;
  }
  return StoredNameFault::kNone;
}

}  // namespace

bool IsDeviceName(const char* component, int32_t length) {
  // The base name ends at the first dot, less the spaces before it: "nul .txt" is cut to 4
  // characters, then to 3, and matches NUL.
  int32_t base = 0;
  while (base < length && component[base] != '.') ++base;
  while (base > 0 && component[base - 1] == ' ') --base;
  if (base == 3) {
    static const char* const kThree[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* name : kThree)
      if (SameAsciiNoCase(component, name, 3)) return true;
    return false;
  }
  if (base == 6 && SameAsciiNoCase(component, "CONIN$", 6)) return true;
  if (base == 7 && SameAsciiNoCase(component, "CONOUT$", 7)) return true;
  if (base < 4 || base > 5) return false;
  if (!SameAsciiNoCase(component, "COM", 3) && !SameAsciiNoCase(component, "LPT", 3)) return false;
  // COM1-COM9 and LPT1-LPT9, and the superscript digits 1-3 that Windows
  // also takes for a port (one byte in the ANSI form, two in UTF-8).
  const unsigned char d = static_cast<unsigned char>(component[3]);
  // COM0 is not a device, since the digit range starts at 1.
  if (base == 4) return (d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  const unsigned char e = static_cast<unsigned char>(component[4]);
  // Five bytes count only as a two-byte superscript digit, so "COM10" is an ordinary name.
  return d == 0xC2 && (e == 0xB9 || e == 0xB2 || e == 0xB3);
}

StoredNameFault CheckStoredName(const char* name, int32_t length) {
  bool utf8 = false;
  Prepare(name, length, utf8);
  if (length == 0) return StoredNameFault::kEmpty;
  // Tested before the single separator, which would otherwise report a UNC path as merely rooted.
  if (length >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return StoredNameFault::kUnc;
  if (IsSeparator(name[0])) return StoredNameFault::kRooted;
  // Tested before the characters, or the colon would be reported as a reserved character.
  if (length >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return StoredNameFault::kDrive;
  const StoredNameFault characters = CheckCharacters(name, length, -1);
  if (characters != StoredNameFault::kNone) return characters;

  int32_t start = 0;
  // The bound includes length so that a trailing separator is seen: "a\" has length 2, and the
  // second round starts at 2 with an empty component.
  while (start <= length) {
    int32_t end = start;
    while (end < length && !IsSeparator(name[end])) ++end;
    const char* component = name + start;
    const int32_t size = end - start;
    // This also keeps the index size - 1 below in range.
    if (size == 0) return StoredNameFault::kEmptyComponent;
    // Has to come before the trailing-dot test, which ".." would fail too.
    if (size == 2 && component[0] == '.' && component[1] == '.') return StoredNameFault::kParentComponent;
    // Windows drops trailing dots and spaces, so "a." and "a " would be
    // another file than the one checked ("." too names the folder itself).
    const char last = component[size - 1];
    if (last == '.' || last == ' ') return StoredNameFault::kTrailingDotOrSpace;
    if (IsDeviceName(component, size)) return StoredNameFault::kDeviceName;
    if (ComponentUnits(component, size, utf8) > kMaxComponentLength) return StoredNameFault::kComponentTooLong;
    start = end + 1;
  }
  return StoredNameFault::kNone;
}

StoredNameFault CheckDestinationName(const char* text, int32_t length) {
  bool utf8 = false;
  Prepare(text, length, utf8);
  if (length == 0) return StoredNameFault::kEmpty;
  // Index 1 is exempt only after a letter, so "C:\x" passes and "1:\x" is refused.
  const int32_t colon = length >= 2 && IsAsciiLetter(text[0]) ? 1 : -1;
  const StoredNameFault characters = CheckCharacters(text, length, colon);
  if (characters != StoredNameFault::kNone) return characters;
  int32_t start = 0;
  while (start <= length) {
    int32_t end = start;
    while (end < length && !IsSeparator(text[end])) ++end;
    // Empty components are skipped here, so UNC paths and trailing separators pass.
    if (end > start && IsDeviceName(text + start, end - start)) return StoredNameFault::kDeviceName;
    start = end + 1;
  }
  return StoredNameFault::kNone;
}

const char* StoredNameFaultText(StoredNameFault fault) {
  switch (fault) {
    case StoredNameFault::kNone: return "valid";
    case StoredNameFault::kEmpty: return "is empty";
    case StoredNameFault::kParentComponent: return "contains a \"..\" component";
    case StoredNameFault::kRooted: return "begins with a path separator";
    case StoredNameFault::kDrive: return "begins with a drive";
    case StoredNameFault::kUnc: return "is a UNC or device path";
    case StoredNameFault::kReservedCharacter: return "contains one of the characters < > : \" | ? *";
    case StoredNameFault::kControlCharacter: return "contains a control character";
    case StoredNameFault::kDeviceName: return "names a reserved device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    case StoredNameFault::kTrailingDotOrSpace: return "has a component that ends with a dot or a space";
    case StoredNameFault::kComponentTooLong: return "has a component longer than 255 characters";
    case StoredNameFault::kEmptyComponent: return "has an empty component";
  }
  // Reached only by a value outside the enumeration.
  return "is not a valid name";
}

}  // namespace sea
