// Row match finder for the default level (compressor side).
//
// Each 4-byte hash selects a row that remembers the last 16 positions with
// that hash together with an 8-bit tag of further hash bits. A search reads
// one row (two cache lines) and touches the data only for entries whose tag
// agrees, where a hash chain would take two cache misses per link. Rows
// forget older positions, so far repeats are found only while their row has
// not been overwritten; the maximal level keeps using the chains.
#pragma once

#include <cstdint>
#include <vector>

#include "core/compress/MatchFinder.h"

namespace lk::compress {

class RowMatchFinder {
 public:
  static constexpr int kWays = 16;

  /// rowBits: log2 of the number of rows; niceLength: a match this long
  /// ends the search at once.
  RowMatchFinder(const uint8_t* data, int32_t length, int niceLength, int rowBits);

  /// Records every position before pos.
  void SkipTo(int32_t pos);
  /// As MatchFinder::FindBest.
  Match FindBest(int32_t pos, int32_t maxLength);

 private:
  void Hash(int32_t pos, uint32_t& row, uint8_t& tag) const;
  void Insert(int32_t pos);

  const uint8_t* data_;
  int32_t length_;
  int niceLength_;
  int rowBits_;
  int32_t next_ = 0;
  std::vector<int32_t> positions_;  // kWays per row
  std::vector<uint8_t> tags_;       // kWays per row
  std::vector<uint8_t> heads_;      // slot of the newest entry per row
};

}  // namespace lk::compress
