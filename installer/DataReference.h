// Entries that share their data: a product that ships the same file in
// several places stores the bytes once. The first entry with the data keeps
// it and is marked as used again; each later entry with the same content is
// marked as a copy, and its data field holds a reference instead of the
// bytes: the index of the entry that holds them, their size and their
// checksum (u32 little-endian each). Records without either flag are read as
// before, so every archive built before stays valid.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// Entry flag: a later entry's data refers to this entry's data.
constexpr uint32_t kEntryDataUsedAgain = 0x100;
/// Entry flag: the data field is a DataReference to an earlier entry.
constexpr uint32_t kEntryDataOfEarlierEntry = 0x200;

/// Size of the data field of a copy.
constexpr int32_t kDataReferenceSize = 12;

struct DataReference {
  int32_t Entry = 0;      ///< index of the entry that holds the bytes
  int32_t Size = 0;       ///< their size
  uint32_t Checksum = 0;  ///< their data checksum
};

/// Reads the reference of entry `index` from its data field. Returns
/// kCorruptNone, or 90 (a damaged record) when the field is not 12 bytes,
/// the entry is not an earlier one, or the size is outside 0..0x40000000.
/// Whether the entry referred to is marked as used again is the caller's
/// test (it knows the earlier flags).
int ReadDataReference(const uint8_t* field, int32_t length, int32_t index, DataReference& reference);

/// The 12 bytes of a reference.
lk::String WriteDataReference(const DataReference& reference);

}  // namespace sea
