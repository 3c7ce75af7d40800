// The values of the Windows uninstall entry of a product, in the order they
// are written: what Windows shows and runs, and what the uninstaller reads
// back as its settings.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "installer/SetupConfig.h"

namespace sea {

/// Receives the values one by one, in their order. The engine's sink writes
/// them into the uninstall key; tests collect them.
class EntryValueSink {
 public:
  virtual ~EntryValueSink() = default;
  virtual void Text(const char* name, const lk::String& text) = 0;  ///< REG_SZ
  virtual void Number(const char* name, uint32_t number) = 0;       ///< REG_DWORD
  virtual void Floating(const char* name, double value) = 0;        ///< the number as shortest text
  virtual void Delete(const char* name) = 0;                        ///< deleted instead (dropped when empty)
  virtual void Extra() = 0;                                         ///< the configured UninstallData records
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

/// Hands every value to the sink in its order. Values dropped when empty,
/// and the bitmap values without a kept bitmap, come as Delete; the
/// UninstallData records have their place (Extra) between StretchMode and
/// InstallLocation. After the written list come the entries Windows' list of
/// programs expects today: DisplayIcon (the uninstaller's icon), NoModify
/// and NoRepair (1).
void UninstallEntryValues(const SetupConfig& config, const UninstallEntryInputs& inputs, EntryValueSink& sink);

}  // namespace sea
