// Builds the payload section of an installer from a project: header,
// scrambled configuration block and archive blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Diagnostics.h"
#include "builder/Project.h"
#include "installer/SetupConfig.h"

namespace builder {

/// The parts of a built installer, kept apart for `inspect` and the tests.
struct BuiltInstaller {
  std::vector<uint8_t> Image;  ///< the whole setup executable
  uint32_t RawOffset = 0;      ///< file offset of the payload section
  int32_t EntryCount = 0;
  int32_t ArchiveSize = 0;
  int32_t BlockCount = 0;
};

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

}  // namespace builder
