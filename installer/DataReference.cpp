/*
 * Converts the 12-byte reference of a shared data field to and from its struct. Writer and reader
 * use the same order of entry, size and checksum, so a change to one must be made in the other.
 */
#include "installer/DataReference.h"

#include "installer/PayloadFormat.h"

namespace sea {
namespace {

uint32_t U32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutU32(lk::String& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Append(bytes, 4);
}

}  // namespace

int ReadDataReference(const uint8_t* field, int32_t length, int32_t index, DataReference& reference) {
  if (field == nullptr || length != kDataReferenceSize) return kCorruptEntryTruncated;
  const uint32_t entry = U32At(field);
  const uint32_t size = U32At(field + 4);
  // Index 0 has no earlier entry, so any reference there is refused. The comparison is unsigned: a
  // stored 0xFFFFFFFF fails here instead of becoming -1 in the cast below.
  if (index < 0 || entry >= static_cast<uint32_t>(index)) return kCorruptEntryTruncated;
  if (size > static_cast<uint32_t>(kEntrySizeLimit)) return kCorruptEntryTruncated;
  // The output is filled only after every check has passed, so a refused field leaves it
  // unchanged.
  reference.Entry = static_cast<int32_t>(entry);
  reference.Size = static_cast<int32_t>(size);
  reference.Checksum = U32At(field + 8);
  return kCorruptNone;
}

lk::String WriteDataReference(const DataReference& reference) {
  lk::String out;
  PutU32(out, static_cast<uint32_t>(reference.Entry));
  PutU32(out, static_cast<uint32_t>(reference.Size));
  PutU32(out, reference.Checksum);
  return out;
}

}  // namespace sea
