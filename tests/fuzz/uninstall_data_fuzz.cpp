// Feeds arbitrary bytes to the uninstall data parser. Whatever it makes of
// them, composing that and parsing it again must give the same file: a file
// the uninstaller rewrites never drifts from one run to the next.
#include <cstddef>
#include <cstdint>

#include "installer/UninstallData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const lk::String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const lk::String once = sea::ComposeUninstallData(sea::ParseUninstallData(text));
  const lk::String twice = sea::ComposeUninstallData(sea::ParseUninstallData(once));
  if (!once.Equals(twice)) __builtin_trap();
  for (const sea::FileAssociation& record :
       sea::ParseAssociationRows(sea::ParseUninstallData(text).Rows(sea::UninstallSection::kAssociations))) {
    if (record.Extension.IsEmpty() || record.Label.IsEmpty() || record.Verb.IsEmpty()) __builtin_trap();
  }
  return 0;
}
