/*
 * Writes font pairs, MSI packages and applet names as text rows, and reads the first two kinds
 * back. Each parser relies on the quotes and separators its writer puts in, so a change of format
 * has to be made on both sides.
 */
#include "installer/ComponentRows.h"

#include "core/NumberParse.h"
#include "core/Path.h"
#include "core/TextSearch.h"

namespace sea {

namespace {

void AppendQuoted(lk::String& text, const lk::String& value) {
  text.AppendChar('"');
  for (int32_t i = 0; i < value.Length(); ++i) {
    const char c = static_cast<char>(value.At(i));
    if (c == '"') text.AppendChar('"');
    text.AppendChar(c);
  }
  text.AppendChar('"');
}

}  // namespace

const char kAppletsKeyPath[] = "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";

lk::String& ProductFontsText() {
  // Built on the first call and shared by all later ones, so fonts appended through the reference
  // accumulate.
  static lk::String text;
  return text;
}

void AppendProductFont(lk::String& text, const lk::String& fontName, const lk::String& fileName) {
  AppendQuoted(text, fontName);
  text.AppendChar(' ');
  AppendQuoted(text, fileName);
  text.AppendChar(' ');
}

std::vector<ProductFont> ParseProductFonts(const lk::String& text) {
  std::vector<ProductFont> fonts;
  lk::String rest = text;
  lk::String texts[2];
  // The slot to fill next: 0 for the font name, 1 for the file name. A name left without a file
  // name at the end is dropped.
  int taken = 0;
  for (;;) {
    const int32_t quote = rest.FindByte('"');
    if (quote < 0) break;
    rest.RemoveFirst(quote);
    if (!lk::TakeQuoted(rest, 0, '"', texts[taken])) break;
    if (++taken == 2) {
      fonts.push_back(ProductFont{texts[0], texts[1]});
      taken = 0;
    }
  }
  return fonts;
}

lk::String MsiRow(const lk::String& packagePath, uint32_t uiLevel) {
  return lk::String::Formatted("\"%s\",%u\r\n", packagePath.c_str(), uiLevel);
}

bool ParseMsiRow(const lk::String& row, lk::String& packagePath, uint32_t& uiLevel) {
  std::vector<lk::String> fields;
  // Empty fields count, so a,,5 has three fields and is refused instead of being read as a and 5.
  lk::Split(row, fields, ",", lk::kSplitKeepEmpty);
  if (fields.size() != 2) return false;
  lk::String level = fields[1];
  level.Trim();
  // Digits only, so a sign or an empty level is refused; white space around the number has to be
  // trimmed before this test.
  if (level.IsEmpty() || level.FindFirstNotOf("0123456789") >= 0) return false;
  packagePath = fields[0];
  packagePath.TrimAndUnquote();
  if (packagePath.IsEmpty()) return false;
  int32_t cursor = 0;
  uiLevel = static_cast<uint32_t>(lk::ParseUnsigned64(level, cursor));
  return true;
}

lk::String AppletName(const lk::String& path, const lk::String& name) {
  return name.IsEmpty() ? lk::NamePart(path) : name;
}

lk::String AppletRegistryRow(const lk::String& name) {
  return lk::String::Formatted("%s\\%s\r\n", kAppletsKeyPath, name.c_str());
}

}  // namespace sea
