// Named bits of the product's two option words, and the one table that maps
// them to the option names used in project files.
//
// `ProductFlags` is 64 bits wide (bit n >= 32 is bit n - 32 of its second
// 32-bit word); `ProductFlags2` is 32 bits wide. The engine tests bits through
// the constants below; the builder turns option names into bits through
// `OptionBitTable`, so both sides share one list.
#pragma once

#include <cstdint>

namespace sea {

/// Bit numbers of `ProductFlags` (0..63).
enum ProductFlag : int {
  kMustUninstallFirst = 0,
  kUninstallStartMenuShortcut = 1,
  kUninstaller = 2,
  kGreetingInAutomaticMode = 3,
  kAskBeforeRemovingFonts = 4,
  kCompress = 5,
  kAlwaysLog = 6,
  kDestinationPage = 7,
  kSingleInstance = 8,
  kUninstallAutomatic = 9,
  kDeleteInstallFolder = 10,
  kDeferNewLockedFiles = 11,
  kAddToPath = 12,
  kRebootRequired = 14,
  kSaveBackgroundBitmap = 15,
  kAddOnProduct = 16,
  kAskBeforeRemovingShared = 17,
  kVerifyWrittenFiles = 18,
  kClearReadOnly = 19,
  kLogInstalledFiles = 20,
  kNoCancelButton = 21,
  kNoFinishPage = 22,
  kPreBatchHidden = 23,
  kPostBatchHidden = 24,
  kExitBatchHidden = 25,
  kUninstallBatch1Hidden = 26,
  kUninstallBatch2Hidden = 27,
  kNoEarlierInstallQuestion = 28,
  kNoWindow = 29,
  kConfirmDestination = 31,
  kVerifyChecksums = 32,
  kDesktopUninstallShortcut = 33,
  kStartMenuPage = 34,
  kErrorBoxesInAutomaticMode = 35,
  kCompareVersions = 36,
  kRefuseNetworkDestination = 37,
  kUninstallShortcutInDataFolder = 38,
  kMaximisedWindow = 40,
  kAskBeforeRestart = 41,
  kFixedLanguageTitle = 42,
  kNoGreeting = 43,
  kAskBeforeUpgrade = 44,
  kUninstallRebootRequired = 45,
  kReadmeFiles = 46,
  kLicenceFiles = 47,
  kHideFileNames = 49,
  kGrantFolderRights = 50,
  kProgressDialog = 51,
  kRestartMarker = 53,
  kKeepLog = 54,
  kRefuseRemovableDestination = 55,
  kNoUninstallerOnRemovable = 56,
  kOfferShowLog = 57,
  kBindImages = 58,
  kLogShortcut = 59,
  kUpgradeBatchHidden = 60,
  kReinstallBatchHidden = 61,
  kSharedFolderWritable = 62,
};

/// Bit numbers of `ProductFlags2` (0..31).
enum ProductFlag2 : int {
  kReinstallBatchSameVersionOnly = 0,
  kRestorePoint = 1,
  kCheckRunProgram = 2,
  kCheckOpenFile = 3,
  kCheckOpenSecondFile = 4,
  kUninstallerWithoutPayload = 5,
  kLogPreBatch = 6,
  kLogPostBatch = 7,
  kLogUpgradeBatch = 8,
  kLogReinstallBatch = 9,
  kButtonImages = 10,
  kNoShortcutsOnRemovable = 11,
  kDeploymentExitCodes = 20,
};

/// True when bit `bit` of the 64-bit `ProductFlags` value is set.
constexpr bool HasFlag(uint64_t flags, ProductFlag bit) {
  return ((flags >> static_cast<int>(bit)) & 1u) != 0;
}

/// True when bit `bit` of the 32-bit `ProductFlags2` value is set.
constexpr bool HasFlag2(uint32_t flags2, ProductFlag2 bit) {
  return ((flags2 >> static_cast<int>(bit)) & 1u) != 0;
}

/// The mask of one `ProductFlags` bit.
constexpr uint64_t FlagMask(ProductFlag bit) { return uint64_t{1} << static_cast<int>(bit); }

/// The mask of one `ProductFlags2` bit.
constexpr uint32_t Flag2Mask(ProductFlag2 bit) { return uint32_t{1} << static_cast<int>(bit); }

/// Which option word a table row belongs to.
enum class OptionWord : uint8_t { Flags = 0, Flags2 = 1 };

/// One named option bit.
struct OptionBit {
  OptionWord Word;
  uint8_t Bit;              ///< bit number inside its word
  const char* Name;         ///< option name in project files, lower case with underscores
  const char* Description;  ///< one line for help texts and `inspect`
  bool DefaultOn;           ///< set when the project file does not name the option
  bool RunTimeState;        ///< set by the engine during a run; a project may still preset it
};

/// The table of every option bit, `ProductFlags` first, in bit order.
const OptionBit* OptionBitTable();

/// Number of rows of `OptionBitTable`.
int OptionBitCount();

/// The row named `name` (exact, case-sensitive), or nullptr.
const OptionBit* FindOptionBit(const char* name);

/// The row of bit `bit` in `word`, or nullptr when the engine does not use that bit.
const OptionBit* FindOptionBit(OptionWord word, int bit);

/// `ProductFlags` and `ProductFlags2` with every default-on option set.
uint64_t DefaultProductFlags();
uint32_t DefaultProductFlags2();

}  // namespace sea
