// Feeds arbitrary registry texts to the record reader and the record checks.
// Every record must come back with at least one field (or be marked as cut
// at an unclosed quote), its raw text must lie inside the input, and a
// record that passes the checks must convert its data.
#include <cstddef>
#include <cstdint>

#include "installer/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const lk::String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  sea::RegistryTextReader reader(text);
  sea::RegistryTextRecord record;
  int guard = 0;
  while (reader.Next(record)) {
    if (++guard > static_cast<int>(size) + 1) __builtin_trap();  // every record consumes input
    if (record.Raw.Length() > text.Length()) __builtin_trap();
    if (!record.UnclosedQuote && record.Fields.empty()) __builtin_trap();
    if (sea::CheckRegistryRecord(record) != sea::RegistryRecordProblem::kNone) continue;
    if (record.Fields.size() == sea::kRegValueFieldCount) {
      uint32_t type = 0;
      if (!sea::ParseRegistryType(record.Fields[sea::kRegFieldType], type)) __builtin_trap();
      lk::String bytes;
      if ((type == sea::kRegTypeBinary || type == sea::kRegTypeDword || type == sea::kRegTypeQword) &&
          !sea::ConvertRegistryData(type, record.Fields[sea::kRegFieldData], bytes))
        __builtin_trap();
    }
  }
  return 0;
}
