// Match finder of the range-coded block kind (compressor side): for matches
// of four bytes and more, a binary tree per 4-byte hash over the whole
// block, ordered by the bytes that follow each position, so that a search
// walks towards the longest matches instead of along every recent position;
// for the short ones, the most recent position of each 2- and 3-byte value.
// Matches may overlap the bytes they produce.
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
  // Inserts pos into its tree; with out, records the matches met on the way
  // (longer than best) and returns their count.
  int Insert(uint32_t pos, uint32_t limit, uint32_t best, LzrMatch* out);

  std::vector<int32_t> head2_, head3_, head4_;
  // Two children per position: the smaller and the larger continuation.
  std::vector<int32_t> tree_;
};

/// Number of equal bytes at a and b, at most limit (b may overlap a's end).
uint32_t EqualLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

}  // namespace lk::compress::lzr
