// Decoder speed: decodes one compressed block again and again through
// DecodeBlock and prints the best run in MB/s of decoded output. Portable,
// so the same program measures the native build and, cross-compiled, the
// 32-bit Windows build under Wine (benchmarks/decoder/run.sh builds both).
//
// usage: decodebench block-file [runs]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/BlockCodec.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// FNV-1a over the output, printed so that runs of different builds can be
// compared for the same result.
uint32_t Digest(const std::vector<uint8_t>& data) {
  uint32_t h = 2166136261u;
  for (uint8_t b : data) h = (h ^ b) * 16777619u;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decodebench block-file [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  std::vector<uint8_t> block;
  if (!ReadFile(argv[1], block) || block.size() > 0x7FFFFFFF) {
    std::fprintf(stderr, "decodebench: cannot read %s\n", argv[1]);
    return 1;
  }
  const int32_t length = static_cast<int32_t>(block.size());
  const int32_t decoded = lk::BlockDecodedLength(block.data(), length);
  if (decoded < 0) {
    std::fprintf(stderr, "decodebench: %s is not a block\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> out(static_cast<size_t>(decoded));
  double best = 1e30;
  for (int i = 0; i < (runs > 0 ? runs : 1); ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!lk::DecodeBlock(block.data(), length, out.data(), decoded)) {
      std::fprintf(stderr, "decodebench: %s does not decode\n", argv[1]);
      return 1;
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    if (t.count() < best) best = t.count();
  }
  std::printf("%d -> %d bytes, digest %08x, best of %d: %.2f ms, %.1f MB/s\n", length, decoded,
              static_cast<unsigned>(Digest(out)), runs, best * 1e3, decoded / 1e6 / best);
  return 0;
}
