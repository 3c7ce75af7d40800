// Feeds arbitrary bytes to the whole-archive check, the digest record
// reader and the stored-name checks. The check must end with a code and
// never read outside the bytes; a name that passes must hold no ".."
// component and no reserved character.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "installer/ArchiveCheck.h"
#include "installer/PayloadDigest.h"
#include "installer/StoredName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const uint8_t flags = data[0];
  const int count = data[1] & 7;
  std::vector<int32_t> sizes;
  for (int i = 0; i < count; ++i) sizes.push_back(static_cast<int32_t>(data[2]) * (i + 1));
  const uint8_t* archive = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4);
  std::vector<uint32_t> digests(static_cast<size_t>(count), 0);
  (void)sea::CheckArchiveBeforeInstall(archive, length, (flags & 1) != 0, (flags & 2) != 0, sizes,
                                       (flags & 4) != 0 ? &digests : nullptr);

  sea::PayloadDigest digest;
  bool present = false;
  const int code = sea::ReadPayloadDigest(data, static_cast<int64_t>(size), data[1], digest, present);
  if (code == 0 && present && digest.EntryDigests.size() != data[1]) __builtin_trap();

  const int32_t nameLength = static_cast<int32_t>(size < 600 ? size : 600);
  const char* name = reinterpret_cast<const char*>(data);
  if (sea::CheckStoredName(name, nameLength) == sea::StoredNameFault::kNone) {
    const bool marked = name[0] == '|';
    for (int32_t i = marked ? 1 : 0; i < nameLength; ++i) {
      if (std::strchr("<>:\"|?*", name[i]) != nullptr && name[i] != 0) __builtin_trap();
      const bool start = i == (marked ? 1 : 0) || name[i - 1] == '\\' || name[i - 1] == '/';
      if (start && i + 1 < nameLength && name[i] == '.' && name[i + 1] == '.' &&
          (i + 2 == nameLength || name[i + 2] == '\\' || name[i + 2] == '/'))
        __builtin_trap();
    }
  }
  (void)sea::CheckDestinationName(name, nameLength);
  return 0;
}
