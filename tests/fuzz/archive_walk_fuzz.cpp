// Walks arbitrary archive bytes the way the installer does: record length,
// header fields, then the data in pieces (delivered, or passed over as for a
// skipped entry), and the end checks. Whatever the bytes, the data that is
// delivered must match the record read whole by the block stream.
// The first four bytes choose the data size, the stream's flags and which
// entries are skipped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "installer/ArchiveRecord.h"
#include "installer/ArchiveStream.h"
#include "installer/PayloadFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const int32_t dataSize = static_cast<int32_t>(data[0] | (data[1] & 0x7F) << 8) - 16;
  const uint8_t flags = data[2];
  const uint8_t skip = data[3];
  const uint8_t* archive = data + 4;
  const int32_t length = static_cast<int32_t>(size - 4);
  const bool compressed = (flags & 1) != 0;
  const bool verify = (flags & 2) != 0;

  sea::ArchiveStream walk;
  sea::ArchiveStream whole;
  walk.Begin(archive, length, compressed, verify);
  whole.Begin(archive, length, compressed, verify);
  for (int i = 0; i < 16; ++i) {
    if (walk.OpenRecord() != sea::kCorruptNone) return 0;
    // The stream read whole must see the same record, unless the archive
    // cannot complete it; then the walk must fail somewhere in it too.
    lk::String record;
    const bool complete = whole.Next(record) == sea::kCorruptNone;
    sea::ArchiveEntry inMemory;
    const int expected =
        complete ? sea::ReadArchiveEntry(record.Bytes(), record.Length(), dataSize, inMemory) : sea::kCorruptNone;
    sea::ArchiveEntry entry;
    int code = sea::ReadArchiveEntryHeader(walk, dataSize, entry);
    sea::RecordData pieces(walk, entry.DataSize);
    if (code == sea::kCorruptNone) code = pieces.Prepare();
    std::string got;
    const bool deliver = !(skip & (1u << (i & 7)));
    if (code == sea::kCorruptNone && deliver) {
      for (;;) {
        const uint8_t* piece = nullptr;
        int32_t n = 0;
        code = pieces.Next(piece, n);
        if (code != sea::kCorruptNone || n == 0) break;
        got.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
      }
      if (code == sea::kCorruptNone) code = pieces.End();
    }
    if (code == sea::kCorruptNone) code = pieces.Finish();
    if (!complete) {
      if (code == sea::kCorruptNone) __builtin_trap();
      return 0;
    }
    // The same codes in the same order as for the record in memory.
    if (code != expected) __builtin_trap();
    if (code != sea::kCorruptNone) return 0;
    if (deliver && (got.size() != static_cast<size_t>(inMemory.DataSize) ||
                    (!got.empty() && std::memcmp(got.data(), inMemory.Data, got.size()) != 0)))
      __builtin_trap();
  }
  walk.Finish();
  return 0;
}
