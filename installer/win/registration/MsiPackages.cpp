/*
 * Installs and removes MSI packages through two functions of MSI.DLL, looked up at the first use
 * and kept from then on. Both directions go through RunMsiInstaller, where 0 means success; a
 * removal is an install call whose command line carries REMOVE=ALL. InstallMsiPackage writes rows
 * with MsiRow and RemoveMsiPackages reads them back with ParseMsiRow, so a package is removed with
 * the path and user-interface level it was installed with.
 */
#include "installer/win/registration/MsiPackages.h"

#include <vector>

#include "core/Path.h"
#include "core/TextSearch.h"
#include "core/win/ErrorText.h"
#include "core/win/FaultGuard.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/ComponentRows.h"
#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"
#include "installer/win/EngineState.h"

namespace sea::win {

namespace {

using SetInternalUiFn = int(WINAPI*)(int level, HWND* parent);
using InstallProductFn = UINT(WINAPI*)(const wchar_t* package, const wchar_t* commandLine);

// MSI.DLL stays loaded once it was needed: packages come one at a time
// during the walk, and the installer's own state lives in it.
struct WindowsInstaller {
  HMODULE Module = nullptr;
  SetInternalUiFn SetInternalUi = nullptr;
  InstallProductFn InstallProduct = nullptr;
  bool Tried = false;
};

WindowsInstaller& Installer() {
  static WindowsInstaller installer;
  if (!installer.Tried) {
    // Set before loading, so a failed attempt is remembered and not repeated for each further
    // package.
    installer.Tried = true;
    installer.Module = ::LoadLibraryA("MSI.DLL");
    if (installer.Module != nullptr) {
      installer.SetInternalUi = reinterpret_cast<SetInternalUiFn>(
          reinterpret_cast<void*>(::GetProcAddress(installer.Module, "MsiSetInternalUI")));
      installer.InstallProduct = reinterpret_cast<InstallProductFn>(
          reinterpret_cast<void*>(::GetProcAddress(installer.Module, "MsiInstallProductW")));
    }
  }
  return installer;
}

}  // namespace

uint32_t RunMsiInstaller(const lk::String& packagePath, uint32_t uiLevel, const char* commandLine) {
  WindowsInstaller& installer = Installer();
  // A library that lacks just one of the two functions counts as not available.
  if (installer.SetInternalUi == nullptr || installer.InstallProduct == nullptr) return kMsiNotAvailable;
  const lk::String package = lk::WidePathOf(packagePath);
  const lk::String arguments = lk::String(commandLine).Widened();
  // MsiSetInternalUI takes the address of a window handle, hence the local variable.
  HWND parent = BoxOwner();
  uint32_t result = kMsiNotAvailable;
  auto call = [&] {
    // The level applies to later installer calls of this process, so it has to be set before the
    // package is run.
    installer.SetInternalUi(static_cast<int>(uiLevel), &parent);
    result = installer.InstallProduct(package.WideW(), arguments.WideW());
  };
  if (lk::win::RunGuardedCall(call) == lk::win::GuardResult::kFaulted) result = kMsiFaulted;
  return result;
}

void InstallMsiPackage(const ArchiveEntry& entry, const lk::String& destination) {
  // The line is built up and logged in one piece at the end, because the same text also goes to
  // the failure summary.
  lk::String line = lk::String::Formatted("Installing MSI package \"%s\"...", destination.c_str());
  const uint32_t result = RunMsiInstaller(destination, entry.UiLevel, "REBOOT=R");
  if (result == 0) {
    line.Append("OK\r\n");
    if ((entry.Flags & kEntryMsiRemoveAtUninstall) != 0)
      UninstallSectionRows(UninstallSection::kMsi).Append(MsiRow(destination, entry.UiLevel));
  } else {
    line.AppendFormat("FAILED code %u: %s\r\n", result, lk::win::SystemErrorText(result).c_str());
    AppendFailure(line.c_str());
  }
  Log(line);
}

void RemoveMsiPackages(lk::String& msiRows) {
  std::vector<lk::String> rows;
  lk::Split(msiRows, rows, "", lk::kSplitAtLineEnd | lk::kSplitTrim);
  lk::String kept;
  for (const lk::String& row : rows) {
    lk::String path;
    uint32_t level = 0;
    // A row that cannot be parsed is neither run nor kept, so it is gone from msiRows afterwards.
    if (!ParseMsiRow(row, path, level)) continue;
    const uint32_t result = RunMsiInstaller(path, level, "REBOOT=R REMOVE=ALL");
    if (result == 0) continue;
    AppendFailureF("Failed to uninstall %s, code %u: %s\r\n", lk::NamePart(path).c_str(), result,
                   lk::win::SystemErrorText(result).c_str());
    kept.Append(row);
    kept.Append("\r\n");
  }
  // Of three rows where only the second fails, just the second remains, with its line end; when
  // all succeed the text becomes empty.
  msiRows = kept;
}

}  // namespace sea::win
