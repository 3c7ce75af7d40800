// The library's additive checksum and the dword XOR scramble.
//
// The checksum guards every payload block, every archive file and the
// configuration block, and it is the hash of String keys. It is a plain sum
// of little-endian 32-bit words, so it is cheap enough to run over a whole
// payload in one pass.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// The starting value of the additive checksum (2044902557).
constexpr uint32_t kChecksumSeed = 0x79E2BC9D;

/// Additive checksum: the seed plus every whole little-endian 32-bit word,
/// plus each of the 1 to 3 trailing bytes as a signed 8-bit value, plus the
/// length. A null pointer or a length <= 0 gives the seed.
uint32_t Checksum(const void* bytes, int32_t length, uint32_t seed = kChecksumSeed);

/// Checksum of a string's content.
inline uint32_t Checksum(const String& text) { return Checksum(text.Data(), text.Length()); }

/// Checksum of a range of a string: start is clipped to 0 ... length and
/// count to the bytes that remain behind start (kToEnd: to the end).
uint32_t ChecksumRange(const String& text, int32_t start, int32_t count);

/// XORs byte i of the data with byte (i mod 4) of the key taken
/// little-endian, in place. Applying it twice with the same key restores
/// the bytes. A null pointer or a length <= 0 changes nothing.
void Scramble(void* bytes, int32_t length, uint32_t key);

/// Scrambles a string's content in place.
inline void Scramble(String& text, uint32_t key) { Scramble(text.Data(), text.Length(), key); }

}  // namespace lk
