// Reads a built installer back through the engine's portable readers: the
// payload header, the configuration block and every archive entry, with
// every checksum verified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/SignatureInfo.h"
#include "installer/PayloadFormat.h"
#include "installer/SetupConfig.h"

namespace builder {

/// One archive entry as read back.
struct InspectedEntry {
  std::string Name;
  uint32_t Type = 0;
  uint32_t Flags = 0;
  uint32_t Attributes = 0;
  sea::StampRecord Stamp;
  std::string Text1, Destination;
  std::vector<uint8_t> Data;  ///< for a copy, the data of the entry it refers to
  int32_t DataOf = -1;        ///< the entry whose data a copy uses; -1 for data of its own
};

/// Everything `inspect` learns about an installer.
struct Inspection {
  sea::PayloadSection Section;
  sea::PayloadHeader Header;
  sea::SetupConfig Config;
  std::vector<InspectedEntry> Entries;
  int32_t BlockCount = 0;
  SignatureInfo InstallerSignature;    ///< the installer's own certificate table
  bool StoredUninstaller = false;      ///< the payload carries a signed uninstaller image
  SignatureInfo UninstallerSignature;  ///< the certificate table of the uninstaller written
  std::vector<uint8_t> UninstallerImage;  ///< what the engine writes as the uninstaller
  int32_t RangeCodedBlocks = 0;  ///< blocks of the range-coded kind
  bool HasDigest = false;  ///< the payload carries the CRC-32C digest record
  int Code = 0;         ///< the engine's corrupt code of the first failed check; 0 when sound
  std::string Problem;  ///< what failed, in words
};

/// Reads `file` (the whole executable). Returns true when every check passes.
bool InspectInstaller(const std::vector<uint8_t>& file, Inspection& result);

/// The human-readable report: header, configuration summary, entry list.
std::string InspectionReport(const Inspection& result);

}  // namespace builder
