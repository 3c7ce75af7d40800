// Shared helpers of the builder tests: a temporary project folder and a
// small synthetic PE32 image standing in for the engine.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace builder_test {

/// A PE32 image with three sections, laid out as the linker does
/// (file alignment 0x200, section alignment 0x1000).
/// Offset of the PE header in MakeEngineImage.
constexpr uint32_t kTestPeOffset = 0x40;

inline std::vector<uint8_t> MakeEngineImage() {
  std::vector<uint8_t> image(0x200 + 3 * 0x200, 0);
  auto u16 = [&](size_t at, uint16_t v) { image[at] = v & 0xFF; image[at + 1] = v >> 8; };
  auto u32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) image[at + i] = (v >> (8 * i)) & 0xFF; };
  image[0] = 'M';
  image[1] = 'Z';
  const uint32_t pe = kTestPeOffset;
  u32(60, pe);
  image[pe] = 'P';
  image[pe + 1] = 'E';
  u16(pe + 4, 0x14C);
  u16(pe + 6, 3);
  u16(pe + 20, 0xE0);
  u16(pe + 24, 0x10B);
  u32(pe + 32, 0x400);     // size of initialised data
  u32(pe + 56, 0x1000);    // section alignment
  u32(pe + 60, 0x200);     // file alignment
  u32(pe + 80, 0x4000);    // size of image
  u32(pe + 84, 0x200);     // size of headers
  u32(pe + 88, 0x1234);    // a stale checksum
  u32(pe + 116, 16);       // data directories
  const char* names[] = {".text", ".data", ".rsrc"};
  for (uint32_t i = 0; i < 3; ++i) {
    size_t h = pe + 24 + 0xE0 + i * 40;
    std::memcpy(&image[h], names[i], std::strlen(names[i]));
    u32(h + 8, 0x100);
    u32(h + 12, 0x1000 * (i + 1));
    u32(h + 16, 0x200);
    u32(h + 20, 0x200 * (i + 1));
    for (uint32_t j = 0; j < 0x200; ++j) image[0x200 * (i + 1) + j] = static_cast<uint8_t>(i * 31 + j);
  }
  return image;
}

/// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("brisolt-builder-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string Join(const std::string& name) const { return (path_ / name).string(); }

  /// Writes a file (creating its folders) with a fixed time stamp.
  void Write(const std::string& name, const std::string& content) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds(1700000000)}));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace builder_test
