#include "installer/win/StaleTemporaries.h"

#include <string>

#include "core/MarkedText.h"
#include "core/win/FileSystem.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"

namespace sea::win {
namespace {

constexpr uint64_t kRecentTicks = 10ull * 60 * 10000000;  // ten minutes in 100 ns units

uint64_t Ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// True when the REG_MULTI_SZ data names the file (letter case ignored).
bool Names(const lk::String& wideData, const wchar_t* name) {
  const wchar_t* data = reinterpret_cast<const wchar_t*>(wideData.Wide());
  const size_t units = static_cast<size_t>(wideData.WideLength());
  const size_t length = std::wcslen(name);
  for (size_t at = 0; at + length <= units; ++at) {
    size_t i = 0;
    while (i < length && Lower(data[at + i]) == Lower(name[i])) ++i;
    if (i == length) return true;
  }
  return false;
}

}  // namespace

void RemoveStaleTemporaries() {
  const lk::String folder = lk::TemporaryFolder();
  if (folder.IsEmpty()) return;
  lk::win::RegistryValue pending;
  lk::win::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", lk::win::kRegOpenOnly,
               KEY_QUERY_VALUE) != lk::win::kRegOpenFailed)
    key.Read("PendingFileRenameOperations", pending, lk::win::kRegWide);
  const std::wstring wideFolder = lk::WidePathOf(folder).WideW();
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((wideFolder + L"LKT*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // An empty file may be a name another run has just made and not yet
    // opened; one with content is a body, deletable only when no run holds it.
    const bool empty = found.nFileSizeHigh == 0 && found.nFileSizeLow == 0;
    if (empty && Ticks(now) - Ticks(found.ftLastWriteTime) < kRecentTicks) continue;
    if (Names(pending.data, found.cFileName)) continue;
    ::DeleteFileW((wideFolder + found.cFileName).c_str());
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

}  // namespace sea::win
