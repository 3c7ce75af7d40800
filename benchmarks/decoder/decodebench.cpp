// Decoder speed: decodes one compressed block again and again through
// DecodeBlock and prints the best run in MB/s of decoded output. Portable,
// so the same program measures the native build and, cross-compiled, the
// 32-bit Windows build under Wine (benchmarks/decoder/run.sh builds both).
//
// With a thread count, that many copies of the block decode at once on the
// engine's worker pool (core/Threads.h), and the figure is the sum of their
// decoded bytes over the time the slowest took.
//
// With a window size (and one thread), the block's stored bytes are copied
// into a window of that many bytes as the decoder consumes them
// (DecompressBlockInPieces, as the engine reads them from its file), into
// the same output buffer every run.
//
// usage: decodebench block-file [runs] [threads] [window]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BlockCodec.h"
#include "core/BlockDecoder.h"
#include "core/String.h"
#include "core/Threads.h"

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

struct Decode {
  const std::vector<uint8_t>* block;
  std::vector<uint8_t> out;
  bool ok = false;
  static void Run(void* arg) {
    Decode& d = *static_cast<Decode*>(arg);
    d.ok = lk::DecodeBlock(d.block->data(), static_cast<int32_t>(d.block->size()), d.out.data(),
                           static_cast<int32_t>(d.out.size()));
  }
};

// The stored bytes handed to the decoder through a window, from memory.
class MemoryWindow : public lk::block_decoder::StreamWindow {
 public:
  MemoryWindow(const std::vector<uint8_t>& block, uint32_t size) : block_(block), window_(size) {}
  uint8_t* Base() override { return window_.data(); }
  uint32_t Capacity() const override { return static_cast<uint32_t>(window_.size()); }
  uint32_t Pending() const override { return static_cast<uint32_t>(block_.size() - at_); }
  uint32_t Fill(uint8_t* to, uint32_t n) override {
    if (n > Pending()) n = Pending();
    std::memcpy(to, block_.data() + at_, n);
    at_ += n;
    return n;
  }
  void Rewind() { at_ = 0; }

 private:
  const std::vector<uint8_t>& block_;
  std::vector<uint8_t> window_;
  size_t at_ = 0;
};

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
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  if (threads > 1) {
    lk::WorkerPool pool;
    if (!pool.Start(threads) || pool.Workers() != threads) {
      std::fprintf(stderr, "decodebench: cannot start %d threads\n", threads);
      return 1;
    }
    std::vector<Decode> jobs(static_cast<size_t>(threads));
    for (Decode& d : jobs) {
      d.block = &block;
      d.out.resize(static_cast<size_t>(decoded));
    }
    double bestAll = 1e30;
    for (int i = 0; i < (runs > 0 ? runs : 1); ++i) {
      int tickets[lk::WorkerPool::kMaxWorkers];
      const auto t0 = std::chrono::steady_clock::now();
      for (int t = 0; t < threads; ++t) tickets[t] = pool.Post(lk::ThreadJob{&Decode::Run, &jobs[t]});
      for (int t = 0; t < threads; ++t) pool.Wait(tickets[t]);
      const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
      for (const Decode& d : jobs) {
        if (!d.ok) {
          std::fprintf(stderr, "decodebench: %s does not decode\n", argv[1]);
          return 1;
        }
      }
      if (t.count() < bestAll) bestAll = t.count();
    }
    std::printf("%d threads: %d x %d bytes, best of %d: %.2f ms, %.1f MB/s in all\n", threads, threads,
                decoded, runs, bestAll * 1e3, threads * (decoded / 1e6) / bestAll);
    return 0;
  }
  const int window = argc > 4 ? std::atoi(argv[4]) : 0;
  if (window > 0) {
    MemoryWindow input(block, static_cast<uint32_t>(window));
    lk::String decodedOut;
    double best = 1e30;
    for (int i = 0; i < (runs > 0 ? runs : 1); ++i) {
      input.Rewind();
      const auto t0 = std::chrono::steady_clock::now();
      if (!lk::DecompressBlockInPieces(input, input.Fill(input.Base(), input.Capacity()), decodedOut)) {
        std::fprintf(stderr, "decodebench: %s does not decode\n", argv[1]);
        return 1;
      }
      const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
      if (t.count() < best) best = t.count();
    }
    out.assign(decodedOut.Bytes(), decodedOut.Bytes() + decodedOut.Length());
    std::printf("%d -> %d bytes through a %d-byte window, digest %08x, best of %d: %.2f ms, %.1f MB/s\n", length,
                decoded, window, static_cast<unsigned>(Digest(out)), runs, best * 1e3, decoded / 1e6 / best);
    return 0;
  }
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
