// Decoding of range-coded blocks (core/LzrModel.h describes the kind).
#pragma once

#include <cstdint>

namespace lk::lzr {

/// Decodes the token stream of a range-coded block (the bytes after its
/// 8-byte header) into exactly outLength bytes at out. False on any damage:
/// the stream ends before the last token, a distance reaches before the
/// start, or a match passes outLength. Never reads outside the stream or
/// writes outside out; on failure the content of out is undefined.
bool DecodeStream(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t outLength);

}  // namespace lk::lzr
