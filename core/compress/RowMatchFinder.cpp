/*
 * Finds the best earlier match from fixed rows of recent positions, each row used as a ring that
 * overwrites its oldest entry. A search records the skipped positions, picks the slots whose tag
 * agrees, compares their data from newest to oldest, and inserts its own position last. As next_
 * only moves forward, searches must come with rising positions.
 */
#include "core/compress/RowMatchFinder.h"

#include <bit>
#include <cstring>

#include "core/compress/TokenWriter.h"

namespace lk::compress {

RowMatchFinder::RowMatchFinder(const uint8_t* data, int32_t length, int niceLength, int rowBits)
    : data_(data), length_(length), niceLength_(niceLength), rowBits_(rowBits),
      positions_((size_t{1} << rowBits) * kWays, -1), tags_((size_t{1} << rowBits) * kWays, 0),
      heads_(size_t{1} << rowBits, 0) {}

void RowMatchFinder::Hash(int32_t pos, uint32_t& row, uint8_t& tag) const {
  uint32_t v;
  std::memcpy(&v, data_ + pos, 4);
  const uint64_t h = uint64_t{v} * 0x9E3779B97F4A7C15ull;
  // The top rowBits_ bits choose the row and the next 8 form the tag, so the tag adds information
  // the row does not hold.
  row = static_cast<uint32_t>(h >> (64 - rowBits_));
  tag = static_cast<uint8_t>(h >> (56 - rowBits_));
}

void RowMatchFinder::Insert(int32_t pos) {
  if (pos + 4 > length_) return;
  uint32_t row;
  uint8_t tag;
  Hash(pos, row, tag);
  // The head moves downwards and wraps, from 0 to 15 and then 14, so slots after it hold ever
  // older entries.
  const uint8_t head = static_cast<uint8_t>((heads_[row] - 1) & (kWays - 1));
  heads_[row] = head;
  positions_[size_t{row} * kWays + head] = pos;
  tags_[size_t{row} * kWays + head] = tag;
}

void RowMatchFinder::SkipTo(int32_t pos) {
  for (; next_ < pos; ++next_) Insert(next_);
}

Match RowMatchFinder::FindBest(int32_t pos, int32_t maxLength) {
  SkipTo(pos);
  Match best{0, 0};
  next_ = pos + 1;
  if (pos + 4 > length_) return best;
  uint32_t row;
  uint8_t tag;
  Hash(pos, row, tag);
  const size_t base = size_t{row} * kWays;
  const unsigned head = heads_[row];
  // One bit per slot whose tag agrees, rotated so that bit 0 is the newest.
  uint32_t mask = 0;
  for (int i = 0; i < kWays; ++i) mask |= static_cast<uint32_t>(tags_[base + i] == tag) << i;
  // With head 14, slots 14, 15 and 0 move to bits 0, 1 and 2. For head 0 the left shift by 16 is
  // removed by the mask.
  mask = ((mask >> head) | (mask << (kWays - head))) & 0xFFFF;

  int32_t bestLength = Format::kMinMatch - 1;
  int bestGain = 0;
  for (; mask != 0; mask &= mask - 1) {
    const unsigned slot = (head + static_cast<unsigned>(std::countr_zero(mask))) & (kWays - 1);
    const int32_t candidate = positions_[base + slot];
    // Unused slots carry tag 0 and can agree with a real tag of 0, so the position must be tested
    // too.
    if (candidate < 0) continue;
    const int32_t distance = pos - candidate;
    const int32_t limit = maxLength < distance ? maxLength : distance;
    if (limit <= bestLength || distance < Format::kMinDistance) continue;
    if (data_[candidate + bestLength] != data_[pos + bestLength]) continue;
    const int32_t length = CommonLength(data_ + candidate, data_ + pos, limit);
    if (length <= bestLength) continue;
    const int gain = 8 * length - MatchCost(length, distance);
    if (gain > bestGain) {
      bestGain = gain;
      bestLength = length;
      best = {length, distance};
      if (length >= niceLength_ || length == maxLength) break;
    }
  }
  ExtendPeriodicMatch(data_, pos, maxLength, best, bestGain);
  // Inserting before the search would overwrite the row's oldest entry and offer pos as its own
  // candidate.
  Insert(pos);
  return best;
}

}  // namespace lk::compress
