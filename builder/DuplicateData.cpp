#include "builder/DuplicateData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace builder {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr size_t kPiece = 1 << 20;

bool HashFile(const std::string& path, std::array<uint8_t, 32>& digest) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> piece(kPiece);
  Sha256 sha;
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    sha.Add(piece.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  digest = sha.Finish();
  return true;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(kPiece), q(kPiece);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.bad() || y.bad() || x.gcount() != y.gcount()) return false;
    if (std::memcmp(p.data(), q.data(), static_cast<size_t>(x.gcount())) != 0) return false;
    // Both ended at the same byte.
    if (static_cast<size_t>(x.gcount()) < p.size()) return true;
  }
}

}  // namespace

Sha256::Sha256()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Block(const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
}

void Sha256::Add(const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  length_ += length;
  while (length > 0) {
    const size_t take = std::min(length, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    length -= take;
    if (buffered_ == sizeof buffer_) {
      Block(buffer_);
      buffered_ = 0;
    }
  }
}

std::array<uint8_t, 32> Sha256::Finish() {
  const uint64_t bits = length_ * 8;
  const uint8_t one = 0x80, zero = 0;
  Add(&one, 1);
  while (buffered_ != 56) Add(&zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Add(tail, 8);
  std::array<uint8_t, 32> digest;
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<uint8_t>(h_[i] >> (24 - 8 * b));
  return digest;
}

std::vector<int32_t> FindDuplicateData(const std::vector<std::string>& paths, const std::vector<uint64_t>& sizes) {
  std::vector<int32_t> first(paths.size(), -1);
  // Only files that share their size with another one are read.
  std::map<uint64_t, std::vector<size_t>> bySize;
  for (size_t i = 0; i < paths.size() && i < sizes.size(); ++i)
    if (sizes[i] >= kMinSharedSize) bySize[sizes[i]].push_back(i);
  for (const auto& [size, group] : bySize) {
    if (group.size() < 2) continue;
    // Files of one digest, in entry order: each is compared with the
    // earlier ones that are stored, so a (practically impossible) digest
    // clash still stores both.
    std::map<std::array<uint8_t, 32>, std::vector<size_t>> byDigest;
    for (size_t i : group) {
      std::array<uint8_t, 32> digest;
      if (!HashFile(paths[i], digest)) continue;
      std::vector<size_t>& same = byDigest[digest];
      for (size_t earlier : same) {
        if (first[earlier] < 0 && SameBytes(paths[earlier], paths[i])) {
          first[i] = static_cast<int32_t>(earlier);
          break;
        }
      }
      same.push_back(i);
    }
  }
  return first;
}

}  // namespace builder

namespace builder {

std::vector<int32_t> FindDuplicateEntries(const std::vector<ProjectFile>& files) {
  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  for (const ProjectFile& file : files) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file.SourcePath, ec);
    paths.push_back(file.SourcePath);
    sizes.push_back(ec ? 0 : static_cast<uint64_t>(size));
  }
  return FindDuplicateData(paths, sizes);
}

}  // namespace builder
