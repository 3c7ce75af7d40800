// The compressor of the range-coded block kind (core/LzrModel.h).
//
// Parsing is optimal within windows of a few thousand bytes: a dynamic
// programme over every literal, match length and repeat of the four recent
// distances, priced by the model's probabilities as they stand at the
// window's start, each node carrying the state and distances of its path.
#pragma once

#include <cstdint>
#include <vector>

namespace lk::compress {

struct LzrParams {
  int depth = 32;            ///< tree nodes visited per position
  uint32_t niceLength = 96;  ///< a match this long is taken at once
  uint32_t window = 4096;    ///< positions per optimal-parsing window
};

/// Compresses length bytes into one range-coded block (header included),
/// replacing out.
void CompressLzrBlock(const uint8_t* data, int32_t length, const LzrParams& params,
                      std::vector<uint8_t>& out);

}  // namespace lk::compress
