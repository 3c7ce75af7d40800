/*
 * Writes a control panel applet's value at installation and deletes registry values again from
 * uninstall rows. RegisterApplet adds its row only after the value has been written, so a failed
 * registration leaves nothing for the uninstaller to delete.
 */
#include "installer/win/registration/Applets.h"

#include <vector>

#include "core/RegistryPath.h"
#include "core/TextSearch.h"
#include "core/win/ErrorText.h"
#include "core/win/Registry.h"
#include "installer/ComponentRows.h"
#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"

namespace sea::win {

void RegisterApplet(const ArchiveEntry& entry, const lk::String& destination) {
  const lk::String name = AppletName(destination, entry.Text1);
  LogF("Registering control panel applet \"%s\"...", name.c_str());
  lk::win::RegistryKey key;
  // The key belongs to Windows: it is not made when it is missing.
  if (key.OpenPath(kAppletsKeyPath, lk::win::kRegOpenOnly, KEY_SET_VALUE | KEY_QUERY_VALUE) != lk::win::kRegOpenFailed &&
      key.WriteText(name, destination)) {
    Log("OK\r\n");
    UninstallSectionRows(UninstallSection::kRegistry).Append(AppletRegistryRow(name));
    return;
  }
  // Fetched before the next log call, whose own system calls could replace the last error.
  const lk::String error = lk::win::LastErrorText();
  LogTexts("FAILED!\r\n", error.c_str(), "\r\n\r\n", nullptr);
}

void DeleteRegistryValueRows(const lk::String& rows) {
  std::vector<lk::String> lines;
  lk::Split(rows, lines, "", lk::kSplitAtLineEnd | lk::kSplitTrim);
  for (const lk::String& line : lines) {
    lk::String keyPath, valueName;
    // An empty name would mean the key's default value, which must not be deleted by accident.
    if (!lk::SplitRegistryValuePath(line, &keyPath, &valueName) || valueName.IsEmpty()) continue;
    lk::win::RegistryKey key;
    // A key that is already gone is not made again just to delete from it.
    if (key.OpenPath(keyPath, lk::win::kRegOpenOnly, KEY_SET_VALUE | KEY_QUERY_VALUE) == lk::win::kRegOpenFailed) continue;
    key.DeleteValue(valueName);
  }
}

}  // namespace sea::win
