/*
 * Finds files with equal contents so that their data need be stored only once. Candidates are
 * narrowed by size, then by SHA-256, and finally compared byte by byte. The result has one element
 * per path: -1 for a file that stands for itself, or the index of the earlier file whose data it
 * shares.
 */
#include "builder/DuplicateData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace builder {
namespace {

constexpr size_t kPiece = 1 << 20;

bool HashFile(const std::string& path, std::array<uint8_t, 32>& digest) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> piece(kPiece);
  Sha256 sha;
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last read usually comes up short and ends the loop, but its gcount bytes still belong to
    // the digest.
    sha.Add(piece.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  digest = sha.Finish();
  return true;
}

// A file that cannot be read counts as different, so its data is not shared.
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
      // An unreadable file keeps -1 and is not offered as a match to later ones.
      if (!HashFile(paths[i], digest)) continue;
      std::vector<size_t>& same = byDigest[digest];
      for (size_t earlier : same) {
        // Only files that are not duplicates themselves qualify, so references never chain: three
        // equal files give -1, 0, 0.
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
    // A file whose size cannot be found still gets an element, with size 0, so that result indexes
    // match the entries.
    sizes.push_back(ec ? 0 : static_cast<uint64_t>(size));
  }
  return FindDuplicateData(paths, sizes);
}

}  // namespace builder
