#include "core/compress/LzrMatchFinder.h"

#include "core/compress/MatchFinder.h"

#include <cstring>

namespace lk::compress::lzr {

namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

uint32_t EqualLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  // Blocks are at most kMaxBlockLength bytes, so the limit fits the signed count.
  return static_cast<uint32_t>(CommonLength(a, b, static_cast<int32_t>(limit)));
}

LzrMatchFinder::LzrMatchFinder(const uint8_t* data, uint32_t length, int depth, uint32_t niceLength)
    : data_(data), length_(length), depth_(depth), nice_(niceLength) {
  int bits = 12;
  while (bits < 22 && (1u << bits) < length) ++bits;
  shift_ = 32 - bits;
  head2_.assign(1u << 16, -1);
  head3_.assign(1u << 16, -1);
  head4_.assign(1u << bits, -1);
  tree_.resize(size_t{length} * 2);
}

uint32_t LzrMatchFinder::Hash4(uint32_t pos) const {
  return (Load32(data_ + pos) * 2654435761u) >> shift_;
}

int LzrMatchFinder::Insert(uint32_t pos, uint32_t limit, uint32_t best, LzrMatch* out) {
  int count = 0;
  const uint8_t* cur = data_ + pos;
  const uint32_t h = Hash4(pos);
  int32_t candidate = head4_[h];
  head4_[h] = static_cast<int32_t>(pos);
  // The slots where the next smaller and the next larger node hang.
  int32_t* smaller = &tree_[size_t{pos} * 2];
  int32_t* larger = &tree_[size_t{pos} * 2 + 1];
  // Bytes known equal on the smaller and on the larger side.
  uint32_t lenSmaller = 0, lenLarger = 0;
  // The tree is ordered by at most nice bytes (or what is left of the data).
  const uint32_t cap = limit < nice_ ? limit : nice_;
  for (int depth = depth_;; --depth) {
    if (candidate < 0 || depth <= 0) {
      *smaller = *larger = -1;
      return count;
    }
    const uint32_t c = static_cast<uint32_t>(candidate);
    uint32_t len = lenSmaller < lenLarger ? lenSmaller : lenLarger;
    len += EqualLength(data_ + c + len, cur + len, cap - len);
    if (len > best && out != nullptr) {
      best = len;
      out[count++] = LzrMatch{len, pos - c - 1};
    }
    int32_t* node = &tree_[size_t{c} * 2];
    if (len >= cap) {
      // Equal as far as the tree orders: pos takes the candidate's place.
      *smaller = node[0];
      *larger = node[1];
      return count;
    }
    if (data_[c + len] < cur[len]) {
      *smaller = candidate;
      smaller = &node[1];
      candidate = *smaller;
      lenSmaller = len;
    } else {
      *larger = candidate;
      larger = &node[0];
      candidate = *larger;
      lenLarger = len;
    }
  }
}

void LzrMatchFinder::Skip(uint32_t pos) {
  if (pos + 4 > length_) return;
  const uint32_t v = Load32(data_ + pos);
  head2_[v & 0xFFFF] = static_cast<int32_t>(pos);
  head3_[((v & 0xFFFFFF) * 506832829u) >> 16] = static_cast<int32_t>(pos);
  Insert(pos, length_ - pos, 0, nullptr);
}

int LzrMatchFinder::Find(uint32_t pos, uint32_t maxLength, LzrMatch* out) {
  if (maxLength < 2 || pos + 4 > length_) return 0;
  int count = 0;
  uint32_t best = 1;
  const uint8_t* cur = data_ + pos;
  const uint32_t v = Load32(cur);
  int32_t& h2 = head2_[v & 0xFFFF];
  int32_t& h3 = head3_[((v & 0xFFFFFF) * 506832829u) >> 16];
  const int32_t c2 = h2, c3 = h3;
  h2 = h3 = static_cast<int32_t>(pos);
  const auto consider = [&](int32_t candidate, uint32_t reach) {
    if (candidate < 0 || pos - static_cast<uint32_t>(candidate) > reach || best >= maxLength) return;
    const uint32_t c = static_cast<uint32_t>(candidate);
    if (data_[c + best] != cur[best]) return;
    const uint32_t len = EqualLength(data_ + c, cur, maxLength);
    if (len > best) {
      best = len;
      out[count++] = LzrMatch{len, pos - c - 1};
    }
  };
  // A 2-byte match far back costs more than its two literals.
  consider(c2, 4096);
  if (c3 != c2) consider(c3, 1u << 20);
  // The tree's matches are limited to maxLength; longer ones found by the
  // short tables are kept (they are at least as near).
  LzrMatch found[kMaxCandidates];
  const int more = Insert(pos, length_ - pos, best, found);
  for (int i = 0; i < more; ++i) {
    LzrMatch m = found[i];
    if (m.length > maxLength) m.length = maxLength;
    if (m.length > best) {
      best = m.length;
      out[count++] = m;
    }
  }
  return count;
}

}  // namespace lk::compress::lzr
