// Reading zlib streams (the deflate format with its two-byte header and
// Adler-32 trailer), as PNG files store their pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace builder {

/// Decompresses one zlib stream into `out`, which must come out exactly
/// `expectedSize` bytes long. False with a short English `error` ("the
/// compressed data is cut short", "a distance reaches back before the
/// start", ...) for a damaged stream, one with a preset dictionary, a
/// checksum that does not match, or output of another length. Never reads
/// outside `data` and never writes more than `expectedSize` bytes.
bool InflateZlib(const uint8_t* data, size_t size, size_t expectedSize, std::vector<uint8_t>& out,
                 std::string& error);

}  // namespace builder
