// The text syntax of registry paths: the root table, the "\HKLM\sub-key"
// path form, root names in configuration texts and the readable path text of
// an open key. Portable, so the parsing is tested on any host; the Windows
// registry layer maps a RegistryRoot to its predefined key.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// The six registry roots, in table order.
enum class RegistryRoot : int8_t {
  LocalMachine = 0,
  CurrentUser,
  ClassesRoot,
  Users,
  CurrentConfig,
  DynData,
};

constexpr int kRegistryRootCount = 6;

/// One row of the root table.
struct RegistryRootName {
  RegistryRoot root;
  const char* longName;    ///< "HKEY_LOCAL_MACHINE"
  const char* shortName;   ///< "HKLM"
  const char* pathPrefix;  ///< "\HKLM\"
};

/// The root table, indexed by RegistryRoot.
extern const RegistryRootName kRegistryRoots[kRegistryRootCount];

/// The row of one root.
const RegistryRootName& RegistryRootInfo(RegistryRoot root);

/// A registry path split into its root and the sub-key below it.
struct RegistryPathParts {
  RegistryRoot root = RegistryRoot::LocalMachine;
  String subKey;  ///< without trailing backslashes; empty names the root
};

/// Splits a path of the form "\HKLM\sub-key" (path prefixes, any letter
/// case). A path that is exactly a prefix without its final backslash
/// ("\HKCU") names the root itself. False, with parts unchanged, when no
/// prefix matches; callers report that as a bad path name (161).
bool SplitRegistryPath(const String& path, RegistryPathParts* parts);

/// Interprets a registry text of the configuration: an optional backslash,
/// then a long or short root name (any letter case) followed by a backslash
/// or the end. parts->subKey receives the rest after that backslash (trailing
/// backslashes removed). False, with parts unchanged, when no root matches.
bool RegistryRootByName(const String& text, RegistryPathParts* parts);

/// Appends a sub-key to the path text of an open key: the sub-key without
/// leading or trailing backslashes, then one backslash. Nothing is appended
/// for an empty sub-key, so the text always ends with exactly one backslash.
void AppendSubKeyToPathText(String& pathText, const String& subKey);

/// The path text of a key below a root: "HKEY_LOCAL_MACHINE\sub-key\".
String RegistryKeyPathText(RegistryRoot root, const String& subKey);

/// Splits a full value path at its last backslash into the key path and the
/// value name ("\HKCU\Software\X\Name" gives "\HKCU\Software\X" and "Name").
/// False when the path has no backslash.
bool SplitRegistryValuePath(const String& path, String* keyPath, String* valueName);

}  // namespace lk
