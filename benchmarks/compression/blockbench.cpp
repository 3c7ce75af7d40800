// Drives the block codec over a corpus: compresses the concatenated input
// files in blocks of the given size at the given level, decodes every block
// with the engine's decompressor, checks the round trip and prints one line:
//   level block_bytes input_bytes output_bytes compress_MB/s decompress_MB/s
//
// usage: blockbench [-l level] [-b block_bytes] [-t threads] [-r repeats] file...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BlockCodec.h"
#include "core/compress/BlockEncoder.h"

namespace {

bool ReadFileInto(const char* path, std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  lk::compress::EncoderOptions options;
  options.verify = false;  // the round trip is checked below, and timed apart
  int32_t blockSize = 4 << 20;
  int repeats = 3;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; first += 2) {
    if (first + 1 >= argc) break;
    const long v = std::strtol(argv[first + 1], nullptr, 0);
    switch (argv[first][1]) {
      case 'l': options.level = static_cast<int>(v); break;
      case 'b': blockSize = static_cast<int32_t>(v); break;
      case 't': options.threads = static_cast<int>(v); break;
      case 'r': repeats = static_cast<int>(v); break;
      default: std::fprintf(stderr, "unknown option %s\n", argv[first]); return 2;
    }
  }
  std::vector<uint8_t> data;
  for (int i = first; i < argc; ++i) {
    if (!ReadFileInto(argv[i], data)) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i]);
      return 2;
    }
  }
  std::vector<std::vector<uint8_t>> blocks;
  const auto c0 = std::chrono::steady_clock::now();
  if (!lk::compress::CompressBlocks(data.data(), data.size(), blockSize, options, blocks)) {
    std::fprintf(stderr, "compression failed\n");
    return 1;
  }
  const auto c1 = std::chrono::steady_clock::now();
  size_t packed = 0;
  for (const auto& b : blocks) packed += b.size();

  // Decoding runs on one thread, as in the engine; the best of a few runs.
  std::vector<uint8_t> decoded(data.size());
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto d0 = std::chrono::steady_clock::now();
    size_t at = 0;
    for (const auto& b : blocks) {
      const int32_t n = lk::BlockDecodedLength(b.data(), static_cast<int32_t>(b.size()));
      if (n < 0 || at + static_cast<size_t>(n) > decoded.size() ||
          !lk::DecodeBlock(b.data(), static_cast<int32_t>(b.size()), decoded.data() + at, n)) {
        std::fprintf(stderr, "block does not decode\n");
        return 1;
      }
      at += static_cast<size_t>(n);
    }
    const auto d1 = std::chrono::steady_clock::now();
    if (Seconds(d0, d1) < best) best = Seconds(d0, d1);
  }
  if (decoded != data) {
    std::fprintf(stderr, "round trip differs\n");
    return 1;
  }
  const double mb = static_cast<double>(data.size()) / 1e6;
  std::printf("%d %d %zu %zu %.1f %.1f\n", options.level, blockSize, data.size(), packed,
              mb / Seconds(c0, c1), mb / best);
  return 0;
}
