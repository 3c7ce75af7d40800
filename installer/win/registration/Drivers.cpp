/*
 * Installs driver INF files through SetupAPI functions looked up at run time, and uninstalls them
 * again from recorded rows. The two halves meet in the text of the INF uninstall section:
 * installing appends the path SetupAPI reports for its copy, one per line, and uninstalling splits
 * such text back into paths. Each SetupAPI call runs in a fault guard, so a crash over one driver
 * does not keep the loop from reaching the next.
 */
#include "installer/win/registration/Drivers.h"

#include "core/MarkedText.h"
#include "core/Path.h"
#include "core/TextSearch.h"
#include "core/win/ErrorText.h"
#include "core/win/FaultGuard.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"

namespace sea::win {

namespace {

using CopyOemInfFn = BOOL(WINAPI*)(const wchar_t* source, const wchar_t* mediaLocation, DWORD mediaType,
                                   DWORD copyStyle, wchar_t* destination, DWORD destinationSize, DWORD* requiredSize,
                                   wchar_t** component);
using UninstallOemInfFn = BOOL(WINAPI*)(const wchar_t* infName, DWORD flags, void* reserved);

constexpr DWORD kMediaTypePath = 1;       // SPOST_PATH
constexpr DWORD kUninstallForce = 0x1;    // SUOI_FORCEDELETE
// Size told to SetupAPI. The buffer has one element more, so the terminator stored at this index
// after the call stays in bounds.
constexpr DWORD kResultNameSize = 260;

}  // namespace

void InstallDrivers(const std::vector<lk::String>& infFiles) {
  lk::win::ScopedLibrary setupApi("Setupapi.dll");
  if (!setupApi) {
    Log("Cannot install INF files...unable to open Setupapi.dll\r\n");
    return;
  }
  auto copyOemInf = setupApi.Function<CopyOemInfFn>("SetupCopyOEMInfW");
  if (copyOemInf == nullptr) {
    Log("Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
    return;
  }
  Log("\r\n");
  for (const lk::String& path : infFiles) {
    LogF("Installing driver \"%s\"...", path.c_str());
    const lk::String source = lk::WidePathOf(path);
    wchar_t result[kResultNameSize + 1] = {};
    BOOL copied = FALSE;
    DWORD error = 0;
    // The error is read inside the guarded call, straight after the copy, before other code can
    // replace the thread's last error.
    auto call = [&] {
      copied = copyOemInf(source.WideW(), nullptr, kMediaTypePath, 0, result, kResultNameSize, nullptr, nullptr);
      error = copied ? 0 : ::GetLastError();
    };
    if (lk::win::RunGuardedCall(call) == lk::win::GuardResult::kFaulted) {
      Log("CRASHED!\r\n");
      continue;
    }
    if (!copied) {
      LogTexts("FAILED!  ", lk::win::SystemErrorText(error).c_str(), "\r\n", nullptr);
      continue;
    }
    result[kResultNameSize] = 0;
    // Without a reported path there is nothing to record, so this driver gets no INF row.
    if (result[0] == 0) {
      Log("OK, but resulting filepath is unknown\r\n");
      continue;
    }
    const lk::String finalPath = lk::WideToMarked(reinterpret_cast<const uint16_t*>(result));
    LogTexts("OK\r\nFinal driver location: ", finalPath.c_str(), "\r\n", nullptr);
    lk::String& rows = UninstallSectionRows(UninstallSection::kInf);
    rows.Append(finalPath);
    rows.Append("\r\n");
  }
}

void UninstallDrivers(const lk::String& infRows) {
  if (infRows.IsEmpty()) return;
  lk::win::ScopedLibrary setupApi("Setupapi.dll");
  auto uninstallOemInf = setupApi.Function<UninstallOemInfFn>("SetupUninstallOEMInfW");
  if (uninstallOemInf == nullptr) return;
  std::vector<lk::String> rows;
  lk::Split(infRows, rows, "", lk::kSplitAtLineEnd | lk::kSplitTrim);
  for (const lk::String& path : rows) {
    const lk::String wide = lk::WidePathOf(path);
    const DWORD attributes = ::GetFileAttributesW(wide.WideW());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // pass for a read-only one.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
      ::SetFileAttributesW(wide.WideW(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // SetupUninstallOEMInfW takes a bare file name such as "oem12.inf", not a path.
    const lk::String name = lk::MarkedToWide(lk::NamePart(path));
    auto call = [&] { uninstallOemInf(name.WideW(), kUninstallForce, nullptr); };
    lk::win::RunGuardedCall(call);
  }
}

}  // namespace sea::win
