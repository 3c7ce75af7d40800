// The operating-system version record and the one-line description of the
// running Windows written into logs and crash reports. Composing the text is
// a pure function of the record, so every branch is tested on any host; the
// Windows side (core/win/OsInfo.h) only fills the record.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace lk {

/// Platform identifiers of the version record.
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWindows9x = 1;
constexpr uint32_t kPlatformNT = 2;

/// Product type of a workstation (any other value is a server or a
/// domain controller).
constexpr uint8_t kProductWorkstation = 1;

/// Suite-mask bits used by the description.
constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuiteEmbedded = 0x40;
constexpr uint16_t kSuiteDatacenter = 0x80;
constexpr uint16_t kSuitePersonal = 0x200;
constexpr uint16_t kSuiteBlade = 0x400;  ///< the web edition
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteComputeServer = 0x4000;

/// Description options.
constexpr uint32_t kOsNoServicePack = 0x1;
constexpr uint32_t kOsNoEdition = 0x2;

/// Everything the description and the version tests need about the system.
struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform = 0;
  String servicePack;  ///< e.g. "Service Pack 3"; may be empty
  uint16_t servicePackMajor = 0;
  uint16_t servicePackMinor = 0;
  uint16_t suiteMask = 0;
  uint8_t productType = 0;   ///< 1 workstation, 2 domain controller, 3 server
  uint32_t productInfo = 0;  ///< edition from GetProductInfo; 0 when unknown
  bool is64Bit = false;
  // System metrics that select XP and Server 2003 variants.
  bool mediaCenter = false;
  bool starter = false;
  bool tabletPc = false;
  bool serverR2 = false;
};

/// The description, e.g. "Windows XP Professional Service Pack 3".
/// kOsNoServicePack leaves out the service-pack text, kOsNoEdition the
/// edition details.
String DescribeOs(const OsVersion& version, uint32_t options);

/// The edition text of a product type from GetProductInfo (" Ultimate" for
/// 1), or an empty text for values without one.
const char* OsEditionText(uint32_t productInfo);

/// True on the NT platform.
bool IsNtPlatform(const OsVersion& version);

/// True from the Windows Server 2003 generation on: NT 6.0 or later, 5.3 or
/// later, or 5.2 that is not a workstation (XP x64 does not count).
bool IsServer2003GenerationOrLater(const OsVersion& version);

}  // namespace lk
