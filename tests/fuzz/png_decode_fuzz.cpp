// The PNG reader of the builder on arbitrary bytes: chunk walk, header
// checks, inflate, row filters and interlacing. It must never read outside
// the bytes, and a picture it accepts has exactly the pixels its header
// states and converts to a BMP of the matching size. The chunks' checksums
// are put right before decoding, so that the fuzzer's changes reach past
// them; the inflater also gets the bytes as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The builder is not a library of the fuzz build; its two source files are
// taken in here.
#include "builder/Inflate.cpp"
#include "builder/PngImage.cpp"

namespace {

void FixChecksums(std::string& file) {
  uint8_t* p = reinterpret_cast<uint8_t*>(&file[0]);
  for (size_t pos = 8; file.size() - pos >= 12;) {
    const uint32_t length = builder::ReadBig32(p + pos);
    if (length > file.size() - pos - 12) return;
    const uint32_t crc = builder::ChunkCrc(p + pos + 4, length + 4);
    for (int i = 0; i < 4; ++i) p[pos + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    pos += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> inflated;
  std::string why;
  const size_t expected = size > 0 ? data[0] * 64 : 0;
  if (builder::InflateZlib(data, size, expected, inflated, why) && inflated.size() != expected) std::abort();
  if (inflated.size() > expected) std::abort();

  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.size() >= 8) FixChecksums(file);
  builder::RgbaImage image;
  std::string error;
  if (!builder::DecodePng(file, 1u << 18, image, error)) {
    if (error.empty() || !image.pixels.empty()) std::abort();
    return 0;
  }
  uint32_t width = 0, height = 0;
  if (!builder::PngSize(file, width, height) || width != image.width || height != image.height) std::abort();
  if (image.pixels.size() != static_cast<size_t>(width) * height * 4) std::abort();
  const std::string bmp = builder::BmpFile24(image, 0xF0F0F0);
  if (bmp.size() != 54 + static_cast<size_t>((width * 3 + 3) & ~3u) * height) std::abort();
  return 0;
}
