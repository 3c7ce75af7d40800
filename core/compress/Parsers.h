// The two parsers of the block compressor (compressor side, internal).
#pragma once

#include <cstdint>

#include "core/compress/TokenWriter.h"

namespace lk::compress {

/// Search effort of one level.
struct ParserParams {
  int chainDepth = 0;          ///< chain links followed per search
  int niceLength = 0;          ///< a match this long is taken without further search
  int hashBits = 0;            ///< log2 of the hash-head table (or row) count
  bool farCandidates = false;  ///< also try the last position with the same 8 bytes
  bool rowFinder = false;      ///< lazy parser only: rows instead of chains
};

/// Lazy matching with exact bit costs; writes the tokens of the whole block.
void ParseLazy(const uint8_t* data, int32_t length, const ParserParams& params,
               TokenWriter& writer);

/// Cheapest token sequence per stretch by dynamic programming; writes the
/// tokens of the whole block.
void ParseOptimal(const uint8_t* data, int32_t length, const ParserParams& params,
                  TokenWriter& writer);

/// Length of the run of bytes equal to data[pos], at most limit; remembers
/// the last run so that positions inside a long run cost nothing.
class RunScanner {
 public:
  explicit RunScanner(const uint8_t* data) : data_(data) {}
  int32_t RunAt(int32_t pos, int32_t end) {
    if (pos >= runEnd_ || data_[pos] != runByte_) {
      int32_t e = pos + 1;
      while (e < end && data_[e] == data_[pos]) ++e;
      runByte_ = data_[pos];
      runEnd_ = e;
    }
    return (runEnd_ < end ? runEnd_ : end) - pos;
  }

 private:
  const uint8_t* data_;
  int32_t runEnd_ = 0;
  uint8_t runByte_ = 0;
};

}  // namespace lk::compress
