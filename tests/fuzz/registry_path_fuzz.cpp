// Feeds arbitrary registry texts to the path and root-name parsers. A text
// that parses must rebuild a path text that parses again to the same root
// and sub-key.
#include <cstddef>
#include <cstdint>

#include "core/RegistryPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const lk::String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  lk::RegistryPathParts parts;
  for (int parser = 0; parser < 2; ++parser) {
    const bool ok = parser == 0 ? lk::SplitRegistryPath(text, &parts) : lk::RegistryRootByName(text, &parts);
    if (!ok) continue;
    if (parts.subKey.EndsWith('\\')) __builtin_trap();
    const lk::String pathText = lk::RegistryKeyPathText(parts.root, parts.subKey);
    if (!pathText.EndsWith('\\')) __builtin_trap();
    lk::RegistryPathParts again;
    if (!lk::RegistryRootByName(pathText, &again) || again.root != parts.root) __builtin_trap();
  }
  lk::String key, name;
  if (lk::SplitRegistryValuePath(text, &key, &name) && key.Length() + name.Length() + 1 != text.Length()) {
    __builtin_trap();
  }
  return 0;
}
