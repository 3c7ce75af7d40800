// Feeds arbitrary bytes to the configuration reader as a decoded block. The
// reader must end in a code or a complete record and never read outside the
// block; what it accepts must write out as a block that reads back to the
// same record (writing that again gives the same bytes).
#include <cstddef>
#include <cstdint>

#include "installer/ConfigRows.h"
#include "installer/PayloadFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  sea::SetupConfig config;
  const int code = sea::ReadConfigRows(data, static_cast<int32_t>(size), config);
  if (code != sea::kCorruptNone) return 0;
  lk::String block, error;
  if (!sea::WriteConfigRows(config, block, error)) __builtin_trap();
  sea::SetupConfig again;
  if (sea::ReadConfigRows(block.Bytes(), block.Length(), again) != sea::kCorruptNone) __builtin_trap();
  lk::String second;
  if (!sea::WriteConfigRows(again, second, error) || !(second == block)) __builtin_trap();
  return 0;
}
