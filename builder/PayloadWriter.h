// Builds the payload section of an installer from a project: header,
// scrambled configuration block and archive blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/Project.h"
#include "installer/SetupConfig.h"

namespace builder {

/// The parts of a built installer, kept apart for `inspect` and the tests.
struct BuiltInstaller {
  std::vector<uint8_t> Image;  ///< the whole setup executable (BuildInstaller only)
  uint32_t RawOffset = 0;      ///< file offset of the payload section
  int32_t EntryCount = 0;
  int32_t ArchiveSize = 0;
  int32_t BlockCount = 0;
  uint64_t InputBytes = 0;  ///< the entries' data before compression
  uint64_t FileSize = 0;    ///< the installer's size
  bool External = false;    ///< the archive is stored behind the section
};

/// Archives larger than this are refused: the engine reads sizes as signed
/// 32-bit numbers, and a 32-bit process cannot hold more in one piece.
constexpr uint64_t kMaxArchiveBytes = 0x60000000;  // 1.5 GiB
/// Entries adding up to more than this go behind the section: the section
/// is mapped with the engine's image, which a 32-bit address space must
/// hold in one range at the image's base.
constexpr uint64_t kMaxMappedArchiveBytes = 0x40000000;  // 1 GiB

/// Progress of a build: entries done, data bytes read of the total, stream
/// bytes compressed of the stream's length.
using BuildProgress = std::function<void(int entriesDone, uint64_t readBytes, uint64_t inputBytes,
                                         uint64_t compressedBytes, uint64_t streamBytes)>;

class OutputSink;

/// The configuration record the engine will read, made from the project.
/// `uninstallerStamp` is the time stamp given to the uninstaller.
sea::SetupConfig MakeSetupConfig(const Project& project, const sea::StampRecord& uninstallerStamp);

/// A time stamp (UTC) from seconds since 1970.
sea::StampRecord StampFromUnixTime(int64_t seconds);

/// Splits the archive stream into blocks of at most `blockSize` bytes so
/// that no record's four-byte length straddles two blocks. `recordStarts`
/// are the offsets of the length fields. Returns the block lengths.
std::vector<int32_t> PlanBlocks(int64_t streamLength, const std::vector<int64_t>& recordStarts, int32_t blockSize);

/// Builds the installer: reads every source file, writes the configuration
/// block and the archive, and appends the payload to `engine` (the engine
/// executable's bytes). Problems go to `diagnostics`. `extras` (a record
/// list, installer/PayloadExtras.h) is stored behind an inside archive.
bool BuildInstaller(const Project& project, const std::vector<uint8_t>& engine, int64_t engineTime,
                    BuiltInstaller& built, Diagnostics& diagnostics,
                    const std::vector<uint8_t>& extras = std::vector<uint8_t>());

/// The same build written to `sink` as it goes (Image stays empty): the
/// archive is streamed from the source files, so memory stays bounded by
/// the compression threads times the block size. `progress` may be null.
bool BuildInstallerTo(const Project& project, const std::vector<uint8_t>& engine, int64_t engineTime,
                      OutputSink& sink, BuiltInstaller& built, Diagnostics& diagnostics, const BuildProgress* progress,
                      const std::vector<uint8_t>* extras = nullptr);

}  // namespace builder
