/*
 * Turns association settings into names and log rows by plain text work, keeping no state between
 * calls. AssociationRow writes what ParseAssociationRow later splits, so the two must change
 * together.
 */
#include "installer/AssociationRules.h"

namespace sea {

namespace {
// AssociationRow spells this separator out in its format string, and the parser skips it with a
// literal 3, its length.
constexpr char kRowSeparator[] = "~!~";
}

lk::String AssociationBackupName(const lk::String& productName) {
  lk::String name;
  for (int32_t i = 0; i < productName.Length(); ++i) {
    const char c = productName[i];
    if (c == '\\' || c == '\r' || c == '\n' || c == '\t') continue;
    name.AppendChar(c);
  }
  name.Append(" Backup");
  return name;
}

bool NeedsBackup(const lk::String& current, const lk::String& replacement) {
  return !IsBlankText(current) && !current.EqualsIgnoreCase(replacement);
}

lk::String DottedExtension(const lk::String& extension) {
  if (extension.BeginsWith('.')) return extension;
  return lk::String(".") + extension;
}

bool IsFreeLabel(const lk::String& label) { return label.IsEmpty() || label.BeginsWith('!'); }

lk::String AssociationRow(const lk::String& extension, const lk::String& label, const lk::String& verb,
                          bool joined) {
  return lk::String::Formatted("%s~!~%s%s~!~%s\r\n", extension.c_str(), joined ? "!" : "", label.c_str(),
                               verb.c_str());
}

// For ".txt~!~!txtfile~!~open" the separators are found at 4 and 15, which gives ".txt",
// "!txtfile" and "open". A further separator would stay in the verb.
bool ParseAssociationRow(const lk::String& row, AssociationRowParts& parts) {
  lk::String line = row;
  line.TrimTrailing("\r\n");
  const int32_t first = line.Find(kRowSeparator);
  if (first < 0) return false;
  const int32_t second = line.Find(kRowSeparator, first + 3);
  if (second < 0) return false;
  parts.Extension = lk::String(line.c_str(), first);
  parts.Label = lk::String(line.c_str() + first + 3, second - first - 3);
  parts.Verb = lk::String(line.c_str() + second + 3, line.Length() - second - 3);
  parts.Joined = parts.Label.BeginsWith('!');
  // Stripped before the blank test, so a label of "!" alone fails the row. The parts are already
  // filled in when false is returned.
  if (parts.Joined) parts.Label.RemoveFirst(1);
  return !IsBlankText(parts.Extension) && !IsBlankText(parts.Label) && !IsBlankText(parts.Verb);
}

}  // namespace sea
