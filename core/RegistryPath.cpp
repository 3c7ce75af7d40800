/*
 * Parses and builds the text names of registry keys from one table of roots and their spellings.
 * Parsing tries the rows in turn, ignores letter case, and takes what follows the root as the
 * sub-key; the output is written only after a match. Building starts with the long root name and a
 * backslash, then adds the sub-key with one closing backslash. Nothing here checks that a key
 * exists.
 */
#include "core/RegistryPath.h"

#include <cstring>
#include <initializer_list>

namespace lk {

// Rows must stand in the order of the enum's values, because RegistryRootInfo uses the value as
// the index.
const RegistryRootName kRegistryRoots[kRegistryRootCount] = {
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM", "\\HKLM\\"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU", "\\HKCU\\"},
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR", "\\HKCR\\"},
    {RegistryRoot::Users, "HKEY_USERS", "HKU", "\\HKU\\"},
    {RegistryRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC", "\\HKCC\\"},
    {RegistryRoot::DynData, "HKEY_DYN_DATA", "HKDD", "\\HKDD\\"},
};

const RegistryRootName& RegistryRootInfo(RegistryRoot root) {
  return kRegistryRoots[static_cast<int>(root)];
}

namespace {

bool EqualsIgnoreCaseAt(const char* text, int32_t textLength, int32_t pos, const char* word,
                        int32_t wordLength) {
  // Only wordLength characters are compared, so a match says nothing about what follows; callers
  // settle the boundary themselves.
  if (pos < 0 || textLength - pos < wordLength) return false;
  for (int32_t i = 0; i < wordLength; ++i) {
    if (ToUpperAscii(static_cast<uint8_t>(text[pos + i])) !=
        ToUpperAscii(static_cast<uint8_t>(word[i]))) {
      return false;
    }
  }
  return true;
}

// The sub-key from pos to the end, without trailing backslashes: Windows
// ignores them, and the path text adds exactly one itself.
String SubKeyFrom(const String& text, int32_t pos) {
  int32_t end = text.Length();
  while (end > pos && text[end - 1] == '\\') --end;
  if (end <= pos) return String();
  return String(text.c_str() + pos, end - pos);
}

}  // namespace

bool SplitRegistryPath(const String& path, RegistryPathParts* parts) {
  const char* text = path.c_str();
  const int32_t length = path.Length();
  for (const RegistryRootName& row : kRegistryRoots) {
    const int32_t prefixLength = static_cast<int32_t>(std::strlen(row.pathPrefix));
    if (EqualsIgnoreCaseAt(text, length, 0, row.pathPrefix, prefixLength)) {
      parts->root = row.root;
      parts->subKey = SubKeyFrom(path, prefixLength);
      return true;
    }
  }
  // The root alone, named without the final backslash.
  for (const RegistryRootName& row : kRegistryRoots) {
    const int32_t prefixLength = static_cast<int32_t>(std::strlen(row.pathPrefix)) - 1;
    // The length must agree exactly: "\HKCU" has 5 characters, the prefix 6 less its last one.
    // "\HKCUX" fails both here and in the loop above.
    if (length == prefixLength && EqualsIgnoreCaseAt(text, length, 0, row.pathPrefix, prefixLength)) {
      parts->root = row.root;
      parts->subKey = String();
      return true;
    }
  }
  return false;
}

bool RegistryRootByName(const String& text, RegistryPathParts* parts) {
  const char* chars = text.c_str();
  const int32_t length = text.Length();
  const int32_t start = (length > 0 && chars[0] == '\\') ? 1 : 0;
  for (const RegistryRootName& row : kRegistryRoots) {
    for (const char* name : {row.longName, row.shortName}) {
      const int32_t nameLength = static_cast<int32_t>(std::strlen(name));
      if (!EqualsIgnoreCaseAt(chars, length, start, name, nameLength)) continue;
      const int32_t after = start + nameLength;
      // Refuses a text that merely starts like a root, such as "HKLMX".
      if (after < length && chars[after] != '\\') continue;
      parts->root = row.root;
      // In "HKCU\Software\" the name ends at 4, so the sub-key is cut from 5 and loses its last
      // backslash. Without a backslash after the name, the sub-key comes out empty.
      parts->subKey = SubKeyFrom(text, after < length ? after + 1 : length);
      return true;
    }
  }
  return false;
}

// pathText must already end with a backslash, as none is put before the sub-key. Backslashes
// inside the sub-key stay as they are.
void AppendSubKeyToPathText(String& pathText, const String& subKey) {
  int32_t begin = 0;
  int32_t end = subKey.Length();
  while (begin < end && subKey[begin] == '\\') ++begin;
  while (end > begin && subKey[end - 1] == '\\') --end;
  if (end <= begin) return;
  pathText.Append(subKey.c_str() + begin, end - begin);
  pathText.AppendChar('\\');
}

String RegistryKeyPathText(RegistryRoot root, const String& subKey) {
  String text(RegistryRootInfo(root).longName);
  text.AppendChar('\\');
  AppendSubKeyToPathText(text, subKey);
  return text;
}

// A path ending in a backslash succeeds with an empty value name.
bool SplitRegistryValuePath(const String& path, String* keyPath, String* valueName) {
  const int32_t slash = path.FindByteReverse('\\');
  if (slash < 0) return false;
  *keyPath = String(path.c_str(), slash);
  *valueName = String(path.c_str() + slash + 1, path.Length() - slash - 1);
  return true;
}

}  // namespace lk
