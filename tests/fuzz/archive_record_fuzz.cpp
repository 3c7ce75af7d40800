// Feeds arbitrary bytes to the archive record reader and to the block
// stream. The first four bytes choose the entry's data size and the stream's
// flags; a record that reads back must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "installer/ArchiveRecord.h"
#include "installer/ArchiveStream.h"
#include "installer/DataReference.h"
#include "installer/PayloadFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const int32_t dataSize = static_cast<int32_t>(data[0] | data[1] << 8 | (data[2] & 0x7F) << 16) - 16;
  const uint8_t flags = data[3];
  const uint8_t* record = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4);

  sea::ArchiveEntry entry;
  if (sea::ReadArchiveEntry(record, length, dataSize, entry) == sea::kCorruptNone) {
    lk::String out;
    if (!sea::WriteArchiveEntry(entry, out)) __builtin_trap();
    if (out.Length() > length || std::memcmp(out.Data(), record, out.Length()) != 0) __builtin_trap();
    // A copy's data field is a reference: one that reads must write back.
    sea::DataReference reference;
    if ((entry.Flags & sea::kEntryDataOfEarlierEntry) &&
        sea::ReadDataReference(entry.Data, entry.DataSize, static_cast<int32_t>(flags), reference) == sea::kCorruptNone) {
      const lk::String field = sea::WriteDataReference(reference);
      if (field.Length() != entry.DataSize || std::memcmp(field.Data(), entry.Data, field.Length()) != 0) __builtin_trap();
      if (reference.Entry >= flags || reference.Size < 0 || reference.Size > sea::kEntrySizeLimit) __builtin_trap();
    }
  }

  sea::ArchiveStream stream;
  stream.Begin(record, length, (flags & 1) != 0, (flags & 2) != 0);
  for (int i = 0; i < 64; ++i) {
    lk::String next;
    if (stream.Next(next) != sea::kCorruptNone) return 0;
    sea::ArchiveEntry inner;
    sea::ReadArchiveEntry(next.Bytes(), next.Length(), dataSize, inner);
  }
  stream.Finish();
  return 0;
}
