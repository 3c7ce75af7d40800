#include "core/compress/LzrMatchFinder.h"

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
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

LzrMatchFinder::LzrMatchFinder(const uint8_t* data, uint32_t length, int depth, uint32_t niceLength)
    : data_(data), length_(length), depth_(depth), nice_(niceLength) {
  int bits = 12;
  while (bits < 22 && (1u << bits) < length) ++bits;
  shift_ = 32 - bits;
  head2_.assign(1u << 16, -1);
  head3_.assign(1u << 16, -1);
  head4_.assign(1u << bits, -1);
  chain_.resize(length);
}

uint32_t LzrMatchFinder::Hash4(uint32_t pos) const {
  return (Load32(data_ + pos) * 2654435761u) >> shift_;
}

void LzrMatchFinder::Skip(uint32_t pos) {
  if (pos + 4 > length_) return;
  const uint32_t v = Load32(data_ + pos);
  head2_[v & 0xFFFF] = static_cast<int32_t>(pos);
  head3_[((v & 0xFFFFFF) * 506832829u) >> 16] = static_cast<int32_t>(pos);
  const uint32_t h = Hash4(pos);
  chain_[pos] = head4_[h];
  head4_[h] = static_cast<int32_t>(pos);
}

int LzrMatchFinder::Find(uint32_t pos, uint32_t maxLength, LzrMatch* out) {
  if (maxLength < 2 || pos + 4 > length_) {
    // The tail: only the 2-byte table is of use, and it is not kept here.
    return 0;
  }
  int count = 0;
  uint32_t best = 1;
  const uint8_t* cur = data_ + pos;
  const uint32_t v = Load32(cur);
  const auto consider = [&](int32_t candidate) {
    if (candidate < 0) return;
    const uint32_t c = static_cast<uint32_t>(candidate);
    if (best >= maxLength || data_[c + best] != cur[best]) return;
    const uint32_t len = EqualLength(data_ + c, cur, maxLength);
    if (len > best) {
      best = len;
      out[count++] = LzrMatch{len, pos - c - 1};
    }
  };
  int32_t& h2 = head2_[v & 0xFFFF];
  int32_t& h3 = head3_[((v & 0xFFFFFF) * 506832829u) >> 16];
  const uint32_t h = Hash4(pos);
  const int32_t c2 = h2, c3 = h3;
  int32_t c4 = head4_[h];
  chain_[pos] = c4;
  h2 = h3 = head4_[h] = static_cast<int32_t>(pos);
  // A 2-byte match far back costs more than its two literals.
  if (c2 >= 0 && pos - static_cast<uint32_t>(c2) <= 4096) consider(c2);
  if (c3 >= 0 && c3 != c2 && pos - static_cast<uint32_t>(c3) <= (1u << 20)) consider(c3);
  for (int d = depth_; c4 >= 0 && d > 0 && best < maxLength && best < nice_; --d) {
    consider(c4);
    c4 = chain_[c4];
  }
  return count;
}

}  // namespace lk::compress::lzr
