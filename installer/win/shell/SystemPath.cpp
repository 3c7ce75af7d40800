/*
 * Adds the installation folder to the system-wide PATH or takes it out, in the registry on NT and
 * in autoexec.bat on other systems. EditSystemPath picks the branch; each one reads the whole
 * text, lets a portable edit function change it, and writes back only when that function returns
 * true. The registry branch converts between byte strings and UTF-16 around the edit.
 */
#include "installer/win/shell/SystemPath.h"

#include <string>

#include "core/win/File.h"
#include "core/win/FileSystem.h"
#include "core/win/OsInfo.h"
#include "core/win/Registry.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "core/MarkedText.h"
#include "installer/PathEdit.h"
#include "installer/SetupConfig.h"

namespace sea::win {

namespace {

constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr REGSAM kEnvironmentAccess = 0x2000F;
// Programs that do not answer the broadcast within this time are skipped.
constexpr UINT kBroadcastTimeoutMs = 5000;

std::u16string ToU16(const lk::String& wideBytes) {
  // The length counts bytes, two for each UTF-16 unit, so 10 bytes give 5 units.
  return std::u16string(reinterpret_cast<const char16_t*>(wideBytes.c_str()),
                        static_cast<size_t>(wideBytes.Length() / 2));
}

lk::String FromU16(const std::u16string& text) {
  return lk::String(reinterpret_cast<const char*>(text.data()), static_cast<int32_t>(text.size() * 2));
}

void BroadcastEnvironmentChange() {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                        SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &result);
}

// Each path returns an empty text, so the user gets no message on this branch. A missing or empty
// Path value is left alone, even when adding.
lk::String EditMachineEnvironment(const lk::String& folder, bool add) {
  lk::win::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, lk::String(kEnvironmentKey), lk::win::kRegOpenOnly, kEnvironmentAccess) ==
      lk::win::kRegOpenFailed)
    return lk::String();
  lk::win::RegistryValue value;
  if (!key.Read(lk::String("Path"), value, lk::win::kRegWide) || value.data.IsEmpty()) return lk::String();
  std::u16string path = ToU16(value.data);
  // A value that was stored with its terminator reads back with it.
  while (!path.empty() && path.back() == u'\0') path.pop_back();
  if (!EditPathValue(path, ToU16(lk::MarkedToWide(folder)), add)) return lk::String();
  // The value keeps its type: an expandable PATH stays expandable, and a
  // plain one does not start expanding what it holds.
  const uint32_t flags = lk::win::kRegWide | (value.type == REG_SZ ? 0u : lk::win::kRegExpandable);
  // Without a successful write there is nothing for running programs to reload, so no broadcast is
  // sent.
  if (key.WriteText(lk::String("Path"), FromU16(path), flags)) BroadcastEnvironmentChange();
  return lk::String();
}

lk::String EditAutoexec(const lk::String& folder, bool add) {
  const lk::String file = lk::String::Formatted("%c:\\autoexec.bat", lk::win::BootDriveLetter());
  lk::File autoexec;
  // Adding may create the file; removing must not, so there a file that does not exist ends in the
  // failure text.
  if (autoexec.Open(file, add ? lk::kOpenOrCreate : lk::kOpenExisting) != 0)
    return AutoexecFailureText(file, folder, add);
  lk::String text;
  const int64_t length = autoexec.Length();
  if (length > 0 && !autoexec.ReadRange(0, static_cast<int32_t>(length), text))
    return AutoexecFailureText(file, folder, add);
  // The short form has no blanks, which the DOS command line would take as separators. The long
  // path stands in where no short one is returned.
  lk::String shortFolder = lk::ShortPath(folder);
  if (shortFolder.IsEmpty()) shortFolder = folder;
  if (!EditAutoexecText(text, AutoexecPathLine(shortFolder), add)) return lk::String();
  autoexec.Seek(0);
  autoexec.Write(text);
  // Cuts off the rest of the old text when the new one is shorter: going from 100 bytes to 80
  // would otherwise leave 20 old bytes at the end.
  autoexec.Truncate();
  return lk::String();
}

}  // namespace

lk::String EditSystemPath(bool add) {
  const lk::String& folder = GlobalSetupConfig().InstallDir;
  if (lk::win::IsWindowsNT()) return EditMachineEnvironment(folder, add);
  return EditAutoexec(folder, add);
}

}  // namespace sea::win
