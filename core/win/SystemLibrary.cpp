// System DLLs and programs by their full path in the system folder: a bare
// name would be looked up along the search order (the program's folder, the
// current folder, PATH), where a planted file of that name could stand in.
#include "core/MarkedText.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"

namespace lk::win {

HMODULE LoadSystemLibrary(const char* name) {
  const String path = SystemProgramPath(name);
  if (path.IsEmpty()) return nullptr;
  return ::LoadLibraryW(MarkedToWide(path).WideW());
}

String SystemProgramPath(const char* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT units = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (units == 0 || units > MAX_PATH) return String();
  String path = WideToMarked(reinterpret_cast<const uint16_t*>(folder), static_cast<int32_t>(units));
  if (!path.EndsWith('\\')) path.AppendChar('\\');
  path.Append(name);
  return path;
}

}  // namespace lk::win
