#include "installer/win/Configuration.h"

#include "core/Checksum.h"
#include "core/FolderChains.h"
#include "core/win/OsInfo.h"
#include "core/win/SystemFolders.h"
#include "installer/ConfigDefaults.h"
#include "installer/ConfigRows.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/win/InstallSequence.h"
#include "installer/win/Payload.h"

namespace sea::win {
namespace {

InstallerWindowFactory gWindowFactory = nullptr;

struct ReadContext {
  const lk::String* Block;
  uint32_t Key;
};

// The side effects that belong to a row, run as soon as the row is read.
int AfterRow(void* context, const ConfigRow& row, SetupConfig& config, int32_t) {
  const ReadContext& read = *static_cast<const ReadContext*>(context);
  switch (row.Number) {
    case 2:
      // Button images need the theming of the 5.2 server generation.
      if (!lk::win::IsServer2003GenerationOrLater()) config.ProductFlags2 &= ~Flag2Mask(kButtonImages);
      break;
    case 3:
      if (config.AutomaticSetting == 1) config.AutomaticMode = true;
      if (config.AutomaticSetting == 2) config.AutomaticMode = false;
      break;
    case 7:
      // The archive is checked while the window is made (the flags are read).
      StartArchiveCheckEarly();
      if (gWindowFactory && !config.Flag(kNoWindow)) gWindowFactory(config);
      // Only the window was built from the rows so far; the rest is trusted
      // once the whole block's checksum holds.
      if (lk::Checksum(*read.Block) != read.Key) return kCorruptConfigChecksum;
      break;
    case 14:
      if (config.Bitness == 1) {
        void* previous = nullptr;
        config.RedirectionFailed = !lk::win::DisableFileSystemRedirection(&previous);
      }
      break;
    default:
      break;
  }
  return kCorruptNone;
}

}  // namespace

void SetInstallerWindowFactory(InstallerWindowFactory factory) { gWindowFactory = factory; }

void ReadConfiguration(Payload& payload, VariableProvider* variables) {
  SetupConfig& config = GlobalSetupConfig();
  lk::String block;
  payload.DecodeConfiguration(block);
  ReadContext context{&block, payload.Header().ConfigKey};
  // Preset so that a stamp is "no date, no time" unless the block sets one.
  config.UninstallerStamp = StampRecord{};
  const int code = ReadConfigRows(block.Bytes(), block.Length(), config, AfterRow, &context);
  if (code != kCorruptNone) Corrupt(code);

  DefaultFolders folders;
  folders.CommonAppData = lk::win::SystemFolder(lk::SpecialFolder::CommonAppData);
  folders.CommonFiles = lk::win::SystemFolder(lk::SpecialFolder::CommonFiles);
  folders.ProgramFiles = lk::win::ProgramFilesFolder();
  folders.OsName = lk::win::OsDescriptionText();
  folders.Variables = variables;
  folders.Macros = Messages().MacroSource();
  ApplyConfigDefaults(config, folders);

  payload.VerifyImage(config.Flag(kVerifyChecksums), config.Flag2(kUninstallerWithoutPayload));
}

}  // namespace sea::win
