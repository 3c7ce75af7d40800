#include "installer/win/SharedCounts.h"

#include "core/MarkedText.h"
#include "core/win/ErrorText.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/SharedFiles.h"

namespace sea::win {
namespace {

constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Value names hold full paths, so marked paths need the wide calls.
bool IncrementValue(HKEY key, const lk::String& name) {
  const lk::String wideName = lk::MarkedToWide(name);
  DWORD type = 0;
  DWORD count = 0;
  DWORD size = sizeof(count);
  LONG r = ::RegQueryValueExW(key, wideName.WideW(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(count)) count = 0;
  ++count;
  r = ::RegSetValueExW(key, wideName.WideW(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
  ::SetLastError(static_cast<DWORD>(r));
  return r == ERROR_SUCCESS;
}

}  // namespace

lk::String IncrementSharedCounts(const std::vector<lk::String>& sharedList, const lk::String& earlierSharedFiles) {
  if (!GlobalSetupConfig().Flag(kUninstaller)) return lk::String();
  // A reinstallation over an earlier copy must not count its items a second
  // time: one uninstallation takes back one count per item of the text.
  lk::String sharedFiles = earlierSharedFiles;
  bool anyNew = false;
  for (const lk::String& item : sharedList) {
    if (!SharedFilesContains(sharedFiles, item)) {
      anyNew = true;
      break;
    }
  }
  // Without new items there is nothing to count, so a missing key is no
  // failure of this installation.
  if (!anyNew) return sharedFiles;
  // A fresh system may not have the key yet; the first counted file makes it.
  lk::win::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE) == lk::win::kRegOpenFailed) {
    AppendFailure("Registry error: unable to increment shared file reference counts.\r\n\r\n");
    return sharedFiles;
  }
  for (const lk::String& item : sharedList) {
    if (SharedFilesContains(sharedFiles, item)) continue;
    const lk::String name = SharedValueName(item);
    if (!IncrementValue(key.Handle(), name)) {
      const lk::String reason = lk::win::LastErrorText();
      LogTexts("Failed to increment reference count of shared file \"", name.c_str(), "\" : ", reason.c_str(), "\r\n",
               nullptr);
    }
    AddSharedFilesItem(sharedFiles, item);
  }
  return sharedFiles;
}

}  // namespace sea::win
