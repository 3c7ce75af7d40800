// The values of the Windows uninstall entry of a product, in the order they
// are written: what Windows shows and runs, and what the uninstaller reads
// back as its settings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea {

/// How one value is written.
enum class EntryValueKind : uint8_t {
  kText,      ///< REG_SZ
  kNumber,    ///< REG_DWORD
  kFloating,  ///< the number as shortest text
  kDelete,    ///< deleted instead (a value dropped when empty)
  kExtra,     ///< the configured UninstallData records go here
};

struct EntryValue {
  const char* Name;
  EntryValueKind Kind;
  lk::String Text;
  uint32_t Number = 0;
  double Floating = 0;
};

/// What the entry needs besides the configuration.
struct UninstallEntryInputs {
  lk::String UninstallerPath;  ///< the uninstaller file in the uninstall data folder
  lk::String KeyName;          ///< the product's key name (what /u takes)
  lk::String InstallSource;    ///< the running installer as it was started
  lk::String SharedFiles;      ///< the quoted shared items joined by ";"
  lk::String ProductFonts;     ///< quoted font name and file name pairs of the fonts installed
  int64_t InstalledBytes = 0;  ///< the installed size
  bool BitmapLoaded = false;   ///< a background bitmap was kept for the uninstaller
  lk::String InstallDate;      ///< the local date and time, "m/d/y h:ii:ssap"
};

/// "\"<uninstaller>\" /u:\"<key>\"", and with "/a" for the quiet form.
lk::String UninstallCommand(const lk::String& uninstallerPath, const lk::String& keyName, bool quiet);

/// Every value in its order. Values dropped when empty, and the bitmap
/// values without a kept bitmap, come as kDelete; the UninstallData records
/// have their place as one kExtra row between StretchMode and
/// InstallLocation. After the written list come the entries Windows' list of
/// programs expects today: DisplayIcon (the uninstaller's icon), NoModify
/// and NoRepair (1).
std::vector<EntryValue> UninstallEntryValues(const SetupConfig& config, const UninstallEntryInputs& inputs);

}  // namespace sea
