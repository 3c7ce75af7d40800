// What the whole-archive check before the first write costs: a raw archive
// of 64 entries of 4 MB each (256 MB) is walked with and without the entry
// digests, and CRC-32C is timed alone. Prints MB/s for each.
//   archivecheck
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Checksum.h"
#include "core/Crc32c.h"
#include "installer/ArchiveCheck.h"
#include "installer/ArchiveRecord.h"

namespace {

void AppendWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  // 64 entries of 4,194,304 bytes are 268,435,456 bytes plus headers, which still fits the int32_t
  // size handed to the checks. Raising either constant must keep the total below 2^31.
  constexpr int kEntries = 64;
  constexpr int32_t kSize = 4 << 20;
  std::string data(kSize, '\0');
  uint32_t seed = 12345;
  // The top byte of each generator step fills the data, so every run works on the same bytes.
  for (char& c : data) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  std::string archive;
  std::vector<int32_t> sizes;
  std::vector<uint32_t> digests;
  for (int i = 0; i < kEntries; ++i) {
    sea::ArchiveEntry entry;
    entry.Name = lk::String::Formatted("dir\\file%d.bin", i);
    // All entries point at the same buffer, so their digests are equal and only the names differ.
    entry.Data = reinterpret_cast<const uint8_t*>(data.data());
    entry.DataSize = kSize;
    lk::String record;
    sea::WriteArchiveEntry(entry, record);
    std::string block;
    // Each block is the record's length followed by the record. In front of it stand the block's
    // size and the checksum over length and record together.
    AppendWord(block, static_cast<uint32_t>(record.Length()));
    block.append(record.c_str(), record.Length());
    AppendWord(archive, static_cast<uint32_t>(block.size()));
    AppendWord(archive, lk::Checksum(block.data(), static_cast<int32_t>(block.size())));
    archive += block;
    // Sizes and digests are kept in entry order, one element per entry.
    sizes.push_back(kSize);
    digests.push_back(lk::Crc32c(data.data(), kSize));
  }
  const double megabytes = static_cast<double>(archive.size()) / (1 << 20);
  const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
  const auto size = static_cast<int32_t>(archive.size());

  auto start = std::chrono::steady_clock::now();
  // The result is stored before the printf, because the order in which arguments are evaluated is
  // unspecified and Seconds could otherwise run first.
  const uint32_t crc = lk::Crc32c(bytes, size);
  std::printf("CRC-32C alone:            %7.0f MB/s (%08X)\n", megabytes / Seconds(start), crc);
  start = std::chrono::steady_clock::now();
  int code = sea::CheckArchiveBeforeInstall(bytes, size, false, true, sizes, nullptr);
  std::printf("check, checksums only:    %7.0f MB/s (code %d)\n", megabytes / Seconds(start), code);
  start = std::chrono::steady_clock::now();
  // Only the last argument differs from the run above, so the gap between the two figures is the
  // cost of the entry digests.
  code = sea::CheckArchiveBeforeInstall(bytes, size, false, true, sizes, &digests);
  std::printf("check with entry digests: %7.0f MB/s (code %d)\n", megabytes / Seconds(start), code);
  return 0;
}
