// CRC-32C (Castagnoli), the position-dependent digest of the payload.
//
// The additive checksum of core/Checksum.h cannot see two words swapped or
// two edits that cancel out; a CRC sees both. The processor's CRC-32C
// instruction where it has one (x86 with SSE 4.2), a software table else.
#pragma once

#include <cstdint>

namespace lk {

/// CRC-32C of the bytes, continuing from `previous` (the result over the
/// bytes before them; 0 to start). Crc32c("123456789") is 0xE3069283.
uint32_t Crc32c(const void* bytes, int64_t length, uint32_t previous = 0);

/// The same by the software table alone (the road without the instruction).
uint32_t Crc32cByTable(const void* bytes, int64_t length, uint32_t previous = 0);

}  // namespace lk
