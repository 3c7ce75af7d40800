/*
 * Finds earlier copies of the bytes at a position by walking chains of positions that share a
 * 4-byte hash, newest first. A search links the positions skipped since the last one, reads the
 * chain head and only then links its own position, so calls must come with rising positions.
 * FindBest weighs candidates by the bits they save, while FindAll records longer and longer ones
 * for the caller to price. Copies may not overlap, so a match is capped at its distance; on
 * periodic data both searches then try doubled distances.
 */
#include "core/compress/MatchFinder.h"

#include <bit>
#include <cstring>

#include "core/compress/TokenWriter.h"

namespace lk::compress {

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

int32_t CommonLength(const uint8_t* a, const uint8_t* b, int32_t limit) {
  int32_t n = 0;
  while (n + 8 <= limit) {
    const uint64_t diff = Load64(a + n) ^ Load64(b + n);
    if (diff != 0) {
      // The first unequal byte in memory is the lowest nonzero byte of diff on little-endian
      // machines and the highest on big-endian ones. With diff 0x50000, countr_zero gives 16, so
      // two more bytes are equal.
      if constexpr (std::endian::native == std::endian::little) {
        return n + std::countr_zero(diff) / 8;
      } else {
        return n + std::countl_zero(diff) / 8;
      }
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

void ExtendPeriodicMatch(const uint8_t* data, int32_t pos, int32_t maxLength, Match& best,
                         int& bestGain) {
  // Copies may not overlap, so a period-p repeat allows copies of at most p
  // bytes at distance p, but longer ones from further back.
  if (best.length == 0 || best.length != best.distance || best.length >= maxLength) return;
  // With period 4 and best {4, 4}, distance 8 allows 8 bytes, 16 allows 16, and so on while pos
  // reaches that far back. The 64-bit counter keeps the doubling from overflowing.
  for (int64_t distance = int64_t{best.distance} * 2; distance <= pos; distance *= 2) {
    const int32_t d = static_cast<int32_t>(distance);
    const int32_t limit = maxLength < d ? maxLength : d;
    const int32_t length = CommonLength(data + pos - d, data + pos, limit);
    if (length <= best.length) break;
    const int gain = 8 * length - MatchCost(length, d);
    if (gain > bestGain) {
      bestGain = gain;
      best = {length, d};
    }
    if (length < d) break;
  }
}

// -1 marks an empty chain. hashBits must be 1 to 32, since a shift by 32 is undefined; 16 gives
// 65536 heads and a shift of 16. An empty longHead_ also serves as the flag that far candidates
// are off.
MatchFinder::MatchFinder(const uint8_t* data, int32_t length, int depth, int niceLength,
                         int hashBits, bool farCandidates)
    : data_(data), length_(length), depth_(depth), niceLength_(niceLength),
      hashShift_(32 - hashBits), head_(size_t{1} << hashBits, -1),
      prev_(static_cast<size_t>(length > 0 ? length : 0)), longHead_(farCandidates ? size_t{1} << hashBits : 0, -1) {}

uint32_t MatchFinder::Hash(int32_t pos) const {
  return (Load32(data_ + pos) * 2654435761u) >> hashShift_;
}

uint32_t MatchFinder::LongHash(int32_t pos) const {
  return static_cast<uint32_t>((Load64(data_ + pos) * 0x9E3779B97F4A7C15ull) >> (32 + hashShift_));
}

void MatchFinder::Link(int32_t pos) {
  if (pos + 4 > length_) {
    prev_[pos] = -1;
    return;
  }
  const uint32_t h = Hash(pos);
  // The old head becomes the predecessor, so a chain runs towards smaller positions. Linking the
  // same position twice in a row would make it its own predecessor.
  prev_[pos] = head_[h];
  head_[h] = pos;
  if (!longHead_.empty() && pos + 8 <= length_) longHead_[LongHash(pos)] = pos;
}

int32_t MatchFinder::TryCandidate(int32_t pos, int32_t candidate, int32_t maxLength,
                                  int32_t bestLength) const {
  if (candidate < 0) return 0;
  const int32_t distance = pos - candidate;
  const int32_t limit = maxLength < distance ? maxLength : distance;
  if (limit <= bestLength || distance < Format::kMinDistance) return 0;
  // A longer match must agree at offset bestLength, so one byte rejects most losers before the
  // full comparison. The limit test above keeps this read inside maxLength.
  if (data_[candidate + bestLength] != data_[pos + bestLength]) return 0;
  const int32_t length = CommonLength(data_ + candidate, data_ + pos, limit);
  return length > bestLength ? length : 0;
}

void MatchFinder::SkipTo(int32_t pos) {
  for (; next_ < pos; ++next_) Link(next_);
}

Match MatchFinder::FindBest(int32_t pos, int32_t maxLength) {
  SkipTo(pos);
  Match best{0, 0};
  if (pos + 4 > length_) {
    Link(pos);
    next_ = pos + 1;
    return best;
  }
  // Both heads must be read before Link, which would replace them with pos itself.
  int32_t cur = head_[Hash(pos)];
  const int32_t far = !longHead_.empty() && pos + 8 <= length_ ? longHead_[LongHash(pos)] : -1;
  Link(pos);
  next_ = pos + 1;
  int32_t bestLength = Format::kMinMatch - 1;
  int bestGain = 0;
  // Rejected candidates use up depth too, which bounds the work on long chains.
  for (int d = depth_; cur >= 0 && d > 0; --d, cur = prev_[cur]) {
    const int32_t distance = pos - cur;
    int32_t limit = maxLength < distance ? maxLength : distance;
    if (limit <= bestLength || distance < Format::kMinDistance) continue;
    if (data_[cur + bestLength] != data_[pos + bestLength]) continue;
    const int32_t length = CommonLength(data_ + cur, data_ + pos, limit);
    if (length <= bestLength) continue;
    const int gain = 8 * length - MatchCost(length, distance);
    // Starting from 0, only a match cheaper than 8 bits per byte is accepted, and on a tie the
    // nearer one stays. bestLength rises only with the gain, so a longer match that saves less
    // does not raise the bar.
    if (gain > bestGain) {
      bestGain = gain;
      bestLength = length;
      best = {length, distance};
      if (length >= niceLength_ || length == maxLength) break;
    }
  }
  if (const int32_t length = TryCandidate(pos, far, maxLength, bestLength); length > 0) {
    const int gain = 8 * length - MatchCost(length, pos - far);
    if (gain > bestGain) {
      bestGain = gain;
      best = {length, pos - far};
    }
  }
  ExtendPeriodicMatch(data_, pos, maxLength, best, bestGain);
  return best;
}

int MatchFinder::FindAll(int32_t pos, int32_t maxLength, Match* out, int maxOut) {
  SkipTo(pos);
  if (pos + 4 > length_) {
    Link(pos);
    next_ = pos + 1;
    return 0;
  }
  int32_t cur = head_[Hash(pos)];
  const int32_t far = !longHead_.empty() && pos + 8 <= length_ ? longHead_[LongHash(pos)] : -1;
  Link(pos);
  next_ = pos + 1;
  int count = 0;
  int32_t bestLength = Format::kMinMatch - 1;
  for (int d = depth_; cur >= 0 && d > 0; --d, cur = prev_[cur]) {
    const int32_t distance = pos - cur;
    const int32_t limit = maxLength < distance ? maxLength : distance;
    if (limit <= bestLength || distance < Format::kMinDistance) continue;
    if (data_[cur + bestLength] != data_[pos + bestLength]) continue;
    const int32_t length = CommonLength(data_ + cur, data_ + pos, limit);
    if (length <= bestLength) continue;
    // Length alone decides here, with no gain test, so both lengths and distances rise through
    // out.
    bestLength = length;
    if (count < maxOut) {
      out[count++] = {length, distance};
    } else {
      // A full array gives up its last entry, so the longest match is always kept. This needs
      // maxOut to be at least 1.
      out[count - 1] = {length, distance};
    }
    if (length >= niceLength_ || length == maxLength) break;
  }
  if (const int32_t length = TryCandidate(pos, far, maxLength, bestLength); length > 0) {
    if (count < maxOut) {
      out[count++] = {length, pos - far};
    } else {
      out[count - 1] = {length, pos - far};
    }
  }
  // Periodic data: see FindBest.
  if (count > 0) {
    const Match last = out[count - 1];
    if (last.length == last.distance && last.length < maxLength) {
      int32_t longest = last.length;
      for (int64_t distance = int64_t{last.distance} * 2; distance <= pos; distance *= 2) {
        const int32_t d = static_cast<int32_t>(distance);
        const int32_t limit = maxLength < d ? maxLength : d;
        const int32_t length = CommonLength(data_ + pos - d, data_ + pos, limit);
        if (length <= longest) break;
        longest = length;
        if (count < maxOut) {
          out[count++] = {length, d};
        } else {
          out[count - 1] = {length, d};
        }
        if (length < d) break;
      }
    }
  }
  return count;
}

}  // namespace lk::compress
