// Match finder of the range-coded block kind (compressor side): hash chains
// over the whole block for matches of four bytes and more, and the most
// recent position of each 2- and 3-byte value for the short ones. Matches
// may overlap the bytes they produce.
#pragma once

#include <cstdint>
#include <vector>

namespace lk::compress::lzr {

struct LzrMatch {
  uint32_t length;
  uint32_t dist;  ///< distance - 1, as coded
};

class LzrMatchFinder {
 public:
  LzrMatchFinder(const uint8_t* data, uint32_t length, int depth, uint32_t niceLength);

  /// Candidates at pos with strictly increasing lengths, each at the
  /// smallest distance that reaches it, lengths limited to maxLength; links
  /// pos. Positions must be visited in order (Find or Skip each once).
  int Find(uint32_t pos, uint32_t maxLength, LzrMatch* out);
  void Skip(uint32_t pos);

  static constexpr int kMaxCandidates = 300;

 private:
  uint32_t Hash4(uint32_t pos) const;

  const uint8_t* data_;
  uint32_t length_;
  int depth_;
  uint32_t nice_;
  int shift_;
  std::vector<int32_t> head2_, head3_, head4_, chain_;
};

/// Number of equal bytes at a and b, at most limit (b may overlap a's end).
uint32_t EqualLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

}  // namespace lk::compress::lzr
