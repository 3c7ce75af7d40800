// Builds the decoder benchmark's sample: the given files concatenated, cut
// to a limit (8 MiB by default), compressed into one block at the default
// level (or the level named by LEVEL: 1 default, 2 maximal, i.e. the
// range-coded kind, 3 maximal bit-stream).
//
// usage: [LEVEL=n] makeblock out-file limit-bytes file...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/compress/BlockEncoder.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: makeblock out-file limit-bytes file...\n");
    return 2;
  }
  const long long limit = std::atoll(argv[2]);
  if (limit <= 0 || limit > 0x10000000) {
    std::fprintf(stderr, "makeblock: limit must be 1 to 256 MiB\n");
    return 2;
  }
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  for (int i = 3; i < argc && static_cast<long long>(data.size()) < limit; ++i) {
    FILE* f = std::fopen(argv[i], "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "makeblock: cannot read %s\n", argv[i]);
      return 1;
    }
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
  }
  if (static_cast<long long>(data.size()) > limit) data.resize(static_cast<size_t>(limit));
  std::vector<uint8_t> block;
  const char* level = std::getenv("LEVEL");
  if (!lk::compress::CompressBlock(data.data(), static_cast<int32_t>(data.size()),
                                   level ? std::atoi(level) : lk::compress::kLevelDefault, block)) {
    std::fprintf(stderr, "makeblock: compression failed\n");
    return 1;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(block.data(), 1, block.size(), f) != block.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "makeblock: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu -> %zu bytes\n", data.size(), block.size());
  return 0;
}
