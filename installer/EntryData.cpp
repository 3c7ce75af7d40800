#include "installer/EntryData.h"

#include "core/Checksum.h"

namespace sea {

void RunningChecksum::Add(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  length_ += static_cast<uint32_t>(length);
  // Complete a word begun by the previous piece.
  while (tailLength_ > 0 && length > 0) {
    tail_[tailLength_++] = *p++;
    --length;
    if (tailLength_ == 4) {
      words_ += uint32_t{tail_[0]} | uint32_t{tail_[1]} << 8 | uint32_t{tail_[2]} << 16 | uint32_t{tail_[3]} << 24;
      tailLength_ = 0;
    }
  }
  const int32_t whole = length & ~3;
  // The library checksum of whole words with seed 0 is their sum plus their
  // length; taking the length off leaves the word sum at the library's speed.
  if (whole > 0) words_ += lk::Checksum(p, whole, 0) - static_cast<uint32_t>(whole);
  for (int32_t i = whole; i < length; ++i) tail_[tailLength_++] = p[i];
}

uint32_t RunningChecksum::Value() const {
  uint32_t sum = lk::kChecksumSeed + words_;
  for (int32_t i = 0; i < tailLength_; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(tail_[i])));
  return sum + length_;
}

int MemoryEntryData::Next(const uint8_t*& piece, int32_t& length) {
  piece = data_;
  length = delivered_ || size_ <= 0 ? 0 : size_;
  delivered_ = true;
  return 0;
}

}  // namespace sea
