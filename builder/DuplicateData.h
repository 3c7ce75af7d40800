// Finds the entries whose source files have the same content as an earlier
// entry's, so that their data is stored once: files of the same size are
// hashed (SHA-256), and files of the same hash are compared byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/Project.h"

namespace builder {

/// Files smaller than this are always stored: the reference that replaces
/// the data costs 12 bytes, and such files compress to little anyway.
constexpr uint64_t kMinSharedSize = 64;

/// For each file, the index of the first earlier file with the same bytes,
/// or -1. `sizes` are the files' sizes. A file that cannot be read is never
/// matched (the build reports it when it streams the file).
std::vector<int32_t> FindDuplicateData(const std::vector<std::string>& paths, const std::vector<uint64_t>& sizes);

/// FindDuplicateData for the entries of a project.
std::vector<int32_t> FindDuplicateEntries(const std::vector<ProjectFile>& files);

/// The SHA-256 digest of bytes, in pieces.
class Sha256 {
 public:
  Sha256();
  void Add(const void* bytes, size_t length);
  std::array<uint8_t, 32> Finish();

 private:
  void Block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

}  // namespace builder
