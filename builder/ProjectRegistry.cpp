/*
 * Turns each [[registry]] table into one comma-separated row, ended by CR LF, at the end of
 * project.RegistryText. For each table the key is brought to the engine's path form, the data is
 * converted to text by its type, and each text field is quoted where needed before the row is
 * joined. Problems are reported through the table's TomlReader; a bad key or bad data drops that
 * row only, and the loop goes on so that one run reports the mistakes of the later tables too.
 */
#include "builder/ProjectRegistry.h"

#include <cstdint>
#include <vector>

namespace builder {

namespace {

// Windows limits a single key name, not the whole path, to 255 characters.
constexpr size_t kMaxKeyNameLength = 255;

struct RootName {
  // Both names are accepted in a project, but only the short one is written to the row.
  const char* shortName;
  const char* longName;
};

// "HKAU" stands for the hive of every user.
const RootName kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},          {"HKCC", "HKEY_CURRENT_CONFIG"}, {"HKAU", "every_user"},
};

// Shown in error messages only; it has to be kept in step with kRoots by hand.
const char* const kRootList = "HKLM, HKCU, HKCR, HKU, HKCC or HKAU (every user)";

struct TypeName {
  const char* name;
  int number;
};
// The numbers are the Windows registry type codes. They go into the row as they are and select the
// case in DataText, so a new type needs an entry here and a case there.
const TypeName kTypes[] = {{"string", 1}, {"expand", 2}, {"binary", 3}, {"dword", 4}, {"multi", 7}, {"qword", 11}};

// Folds ASCII letters only, whatever the locale. The last test demands that both texts end
// together, so "HKC" does not match "HKCU".
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// "HKLM\Software\Acme" (or with the long root name, or a leading
// backslash) as the engine's path form "\HKLM\Software\Acme".
bool KeyPath(TomlReader& row, const std::string& key, std::string& path) {
  std::string text = key;
  if (!text.empty() && text[0] == '\\') text.erase(0, 1);
  // Without a backslash the whole text is the root and nothing is below it; a bare "HKLM" is then
  // refused for lacking a key, not for its root.
  const size_t slash = text.find('\\');
  const std::string root = text.substr(0, slash);
  const std::string below = slash == std::string::npos ? std::string() : text.substr(slash + 1);
  const RootName* found = nullptr;
  for (const RootName& r : kRoots)
    if (SameIgnoringCase(root, r.shortName) || SameIgnoringCase(root, r.longName)) found = &r;
  if (found == nullptr) {
    row.Error("key", "'key' in [[registry]] must begin with a root: " + std::string(kRootList) + ", not '" + key + "'");
    return false;
  }
  if (below.empty() || below.back() == '\\' || below.find("\\\\") != std::string::npos) {
    row.Error("key", "'key' in [[registry]] needs a key below the root, its parts separated by single backslashes");
    return false;
  }
  size_t begin = 0;
  while (begin <= below.size()) {
    size_t end = below.find('\\', begin);
    if (end == std::string::npos) end = below.size();
    size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte
    // letter counts once.
    for (size_t i = begin; i < end; ++i) characters += (static_cast<unsigned char>(below[i]) & 0xC0) != 0x80;
    if (characters > kMaxKeyNameLength) {
      row.Error("key", "'key' in [[registry]]: the part '" + below.substr(begin, 20) + "...' is longer than " +
                           std::to_string(kMaxKeyNameLength) + " characters");
      return false;
    }
    // After the last part this becomes size + 1, which ends the loop.
    begin = end + 1;
  }
  // "hkey_local_machine\Software\Acme" comes out as "\HKLM\Software\Acme"; the case of the part
  // below the root is kept.
  path = std::string("\\") + found->shortName + "\\" + below;
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The data text of a value by its type, from the TOML value.
bool DataText(TomlReader& row, const toml::table& table, int type, std::string& data) {
  const toml::node* node = table.get("data");
  const std::string where = "'data' in [[registry]]";
  if (node == nullptr) {
    // A number has no empty form, so these two types insist on data; the others take a missing one
    // as empty.
    if (type == 4 || type == 11) {
      row.Error("type", where + " is needed for a " + (type == 4 ? "dword" : "qword") + " value");
      return false;
    }
    data.clear();
    return true;
  }
  switch (type) {
    case 1:
    case 2:
      if (!node->is_string()) break;
      data = *node->value<std::string>();
      return true;
    case 4: {
      if (!node->is_integer()) break;
      const int64_t value = *node->value<int64_t>();
      // Accepts both the signed and the unsigned reading of 32 bits: -1 and 4294967295 stand for
      // the same stored value.
      if (value < INT32_MIN || value > UINT32_MAX) {
        row.Error("data", where + " must fit 32 bits (-2147483648 to 4294967295), not " + std::to_string(value));
        return false;
      }
      // The engine takes the low 32 bits of a signed decimal.
      data = std::to_string(value);
      return true;
    }
    case 11: {
      if (node->is_integer()) {
        const int64_t value = *node->value<int64_t>();
        if (value < 0) {
          row.Error("data", where + " of a qword must not be negative");
          return false;
        }
        data = std::to_string(value);
        return true;
      }
      if (!node->is_string()) break;
      // Beyond TOML's signed integers: a decimal text up to 18446744073709551615.
      data = *node->value<std::string>();
      const bool digits = !data.empty() && data.size() <= 20 && data.find_first_not_of("0123456789") == std::string::npos;
      // Up to 19 digits always fit 64 bits. At exactly 20 digits both texts have equal length, so
      // comparing them as text orders them as numbers.
      if (!digits || (data.size() == 20 && data > "18446744073709551615")) {
        row.Error("data", where + " of a qword must be a number from 0 to 18446744073709551615");
        return false;
      }
      return true;
    }
    case 3: {
      std::string hex;
      if (node->is_string()) {
        const std::string text = *node->value<std::string>();
        for (char c : text) {
          // Blanks are dropped wherever they stand, so "01 ff 10" becomes "01ff10"; the pairs are
          // only checked by the even count at the end.
          if (c == ' ') continue;
          if (!IsHexDigit(c)) {
            row.Error("data", where + " of a binary value must be hexadecimal digit pairs such as \"01 ff 10\"");
            return false;
          }
          hex += c;
        }
        if (hex.size() % 2 != 0) {
          row.Error("data", where + " of a binary value has an odd number of hexadecimal digits");
          return false;
        }
      } else if (const toml::array* bytes = node->as_array()) {
        static const char kDigits[] = "0123456789abcdef";
        for (const toml::node& b : *bytes) {
          const std::optional<int64_t> v = b.value<int64_t>();
          // The type test must come first: v may be empty for an element that is not a number, and
          // must not be dereferenced then.
          if (!b.is_integer() || *v < 0 || *v > 255) {
            row.Error("data", where + " of a binary value must list bytes from 0 to 255");
            return false;
          }
          // High digit first: 26 gives "1a".
          hex += kDigits[*v >> 4];
          hex += kDigits[*v & 15];
        }
      } else {
        break;
      }
      data = hex;
      return true;
    }
    case 7: {
      const toml::array* items = node->as_array();
      if (items == nullptr) break;
      data.clear();
      bool first = true;
      for (const toml::node& item : *items) {
        if (!item.is_string()) {
          row.Error("data", where + " of a multi value must be a list of texts");
          return false;
        }
        const std::string text = *item.value<std::string>();
        // Items are told apart by line ends alone, so an empty item or one with a line end would
        // change the list. The explicit length 3 keeps the NUL in the searched set.
        if (text.empty() || text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
          row.Error("data", where + " of a multi value cannot hold an empty text, a line end or a NUL character");
          return false;
        }
        // The installer's registry text takes one item per line.
        if (!first) data += '\n';
        data += text;
        first = false;
      }
      return true;
    }
    default:
      break;
  }
  // Reached by each break above, when the TOML value has the wrong kind for the type.
  const char* expected = type == 4 || type == 11 ? "a number"
                         : type == 3             ? "a text of hexadecimal digit pairs or a list of bytes"
                         : type == 7             ? "a list of texts"
                                                 : "a text";
  row.Error("data", where + " must be " + expected + " for this type");
  return false;
}

}  // namespace

// A trailing blank calls for quotes as well. Inner quotes are doubled: say "hi" becomes "say
// ""hi""". Line ends stay inside the quotes, so the row of a multi value can span several lines.
std::string RegistryField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos || (!text.empty() && text[0] == ' ') ||
                     (!text.empty() && text.back() == ' ');
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void ReadRegistryTables(TomlReader& root, Project& project) {
  std::vector<const toml::table*> tables = root.TableArray("registry");
  for (const toml::table* table : tables) {
    TomlReader row(table, "[[registry]]", root.File(), root.Report());
    const std::string key = row.RequiredString("key");
    std::string path;
    const bool keyOk = !key.empty() && KeyPath(row, key, path);
    // Any one of the three makes the row a value; with none of them it names a key only and its
    // row is just the path.
    const bool isValue = row.Has("type") || row.Has("data") || row.Has("name");
    std::vector<std::string> flags = row.StringList("flags");
    bool keep = false, onlyAtUninstall = false;
    for (const std::string& flag : flags) {
      if (flag == "keep_at_uninstall") {
        keep = true;
      } else if (flag == "only_at_uninstall") {
        onlyAtUninstall = true;
      } else {
        row.Error("flags", "'flags' in [[registry]] may hold 'keep_at_uninstall' and 'only_at_uninstall', not '" +
                               flag + "'");
      }
    }
    std::vector<const char*> typeNames;
    // Built in the order of kTypes, because the chosen index is used on kTypes directly.
    for (const TypeName& t : kTypes) typeNames.push_back(t.name);
    const int typeIndex = row.Choice("type", 0, typeNames);
    const std::string name = row.String("name");
    std::string data;
    const bool dataOk = !isValue || DataText(row, *table, kTypes[typeIndex].number, data);
    row.Has("data");  // read above from the table itself
    row.ReportUnknown();
    // Skips only after all checks have run, so a row with a bad key also gets its other errors
    // reported.
    if (!keyOk || !dataOk) continue;
    if (!isValue) {
      if (keep || onlyAtUninstall) row.Error("flags", "'flags' in [[registry]] apply to values; this row names a key only");
      project.RegistryText += RegistryField(path) + "\r\n";
      continue;
    }
    // Path, name, type number, data, only-at-uninstall, keep. A string "1,2" named Size under
    // HKLM\Software\Acme gives: \HKLM\Software\Acme,Size,1,"1,2",0,0
    project.RegistryText += RegistryField(path) + "," + RegistryField(name) + "," +
                            std::to_string(kTypes[typeIndex].number) + "," + RegistryField(data) + "," +
                            (onlyAtUninstall ? "1" : "0") + "," + (keep ? "1" : "0") + "\r\n";
  }
}

}  // namespace builder
