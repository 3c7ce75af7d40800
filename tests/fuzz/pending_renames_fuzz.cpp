// Feeds arbitrary lists of reboot-time operations (texts split at zero
// bytes, as the registry value holds them) to the clean-up, with a written
// set taken from the same bytes, and arbitrary wininit.ini texts to the
// rename-section edit. Checks the invariants: the list stays paired, only
// pairs are removed, kept pairs keep their order, and the new line lands in
// the text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "installer/PendingRenames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<lk::String> list;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      list.emplace_back(reinterpret_cast<const char*>(data) + start, static_cast<int32_t>(i - start));
      start = i + 1;
    }
  }
  // Every third text counts as written, so both branches are reached.
  sea::WrittenSet written;
  for (size_t i = 0; i < list.size(); i += 3) sea::AddWrittenPath(written, sea::StripRenamePrefix(list[i]));

  std::vector<lk::String> before = list;
  if (before.size() % 2) before.emplace_back();
  const sea::PendingCleanup result = sea::CleanPendingList(list, written, true);
  if (list.size() % 2 != 0) __builtin_trap();
  if (list.size() + 2 * static_cast<size_t>(result.Removed) != before.size()) __builtin_trap();
  // What stays is a subsequence of pairs of what was there.
  size_t j = 0;
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    while (j + 1 < before.size() && !(before[j] == list[i] && before[j + 1] == list[i + 1])) j += 2;
    if (j + 1 >= before.size()) __builtin_trap();
    j += 2;
  }

  lk::String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const int32_t length = text.Length();
  sea::AddWininitLine(text, "C:\\T.DLL", "C:\\LKT1.TMP");
  if (text.Length() <= length || text.Find("C:\\T.DLL=C:\\LKT1.TMP") < 0) __builtin_trap();
  return 0;
}
