// Finds the entries whose source files have the same content as an earlier
// entry's, so that their data is stored once: files of the same size are
// hashed (SHA-256), and files of the same hash are compared byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/Project.h"
#include "installer/PasswordHash.h"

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

/// The SHA-256 digest of bytes, in pieces (the one the password record uses).
using Sha256 = sea::Sha256Stream;

}  // namespace builder
