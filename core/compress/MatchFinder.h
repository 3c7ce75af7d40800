// Hash-chain match finder over one block (compressor side).
//
// Every position of the block is linked into a chain of earlier positions
// with the same 4-byte hash, so the window is the whole block: the format's
// distance numbers grow by two bits per step and cover any block length.
// Positions are inserted strictly in order; a search at pos first links
// every position before it that was skipped.
#pragma once

#include <cstdint>
#include <vector>

namespace lk::compress {

/// One match candidate: length bytes equal at distance bytes back.
struct Match {
  int32_t length;
  int32_t distance;
};

class MatchFinder {
 public:
  /// depth: chain links followed per search; niceLength: a match this long
  /// ends the search at once; farCandidates: also try the last position
  /// with the same 8 bytes (finds far repeats, costs one more memory access
  /// per position).
  MatchFinder(const uint8_t* data, int32_t length, int depth, int niceLength, int hashBits,
              bool farCandidates);

  /// Links every position before pos into its chain.
  void SkipTo(int32_t pos);

  /// The candidate of largest saving (8 bits per byte minus the token's
  /// bits) at pos, limited to maxLength bytes; length 0 when no match of at
  /// least 4 bytes exists. Links pos.
  Match FindBest(int32_t pos, int32_t maxLength);

  /// Candidates at pos with strictly increasing lengths, each at the
  /// smallest distance that reaches its length, limited to maxLength bytes.
  /// Returns the count written to out (at most maxOut). Links pos.
  int FindAll(int32_t pos, int32_t maxLength, Match* out, int maxOut);

 private:
  uint32_t Hash(int32_t pos) const;
  uint32_t LongHash(int32_t pos) const;
  void Link(int32_t pos);
  // Length of the match at candidate (0 when it cannot beat bestLength).
  int32_t TryCandidate(int32_t pos, int32_t candidate, int32_t maxLength, int32_t bestLength) const;

  const uint8_t* data_;
  int32_t length_;
  int depth_;
  int niceLength_;
  int hashShift_;
  int32_t next_ = 0;  // first position not yet linked
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  // The last position of each 8-byte hash: one far candidate per search
  // that the depth-limited chains may not reach. Empty when not used.
  std::vector<int32_t> longHead_;
};

/// Number of equal bytes at a and b, at most limit.
int32_t CommonLength(const uint8_t* a, const uint8_t* b, int32_t limit);

/// When best is cut short by its own distance (the data repeats with that
/// period), tries the same bytes two, four ... times further back, where a
/// non-overlapping copy can be longer; updates best and bestGain.
void ExtendPeriodicMatch(const uint8_t* data, int32_t pos, int32_t maxLength, Match& best,
                         int& bestGain);

}  // namespace lk::compress
