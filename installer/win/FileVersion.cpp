#include "installer/win/FileVersion.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "core/MarkedText.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/OverwritePolicy.h"

namespace sea::win {
namespace {

using GetSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// version.dll is not needed by most runs, so it is only loaded here, from
// the system folder (the start-up hardening restricts the search already).
struct VersionApi {
  lk::win::ScopedLibrary library{"version.dll"};
  GetSizeFn getSize = library.Function<GetSizeFn>("GetFileVersionInfoSizeW");
  GetInfoFn getInfo = library.Function<GetInfoFn>("GetFileVersionInfoW");
  QueryFn query = library.Function<QueryFn>("VerQueryValueW");
  bool Ready() const { return getSize && getInfo && query; }
};

}  // namespace

lk::String FileVersionText(const lk::String& path) {
  const DWORD savedError = ::GetLastError();
  VersionApi api;
  lk::String result;
  if (api.Ready()) {
    const lk::String wide = lk::WidePathOf(path);
    DWORD handle = 0;
    const DWORD size = api.getSize(wide.WideW(), &handle);
    if (size > 0) {
      std::vector<uint8_t> block(size);
      if (api.getInfo(wide.WideW(), 0, size, block.data())) {
        void* translation = nullptr;
        UINT length = 0;
        if (api.query(block.data(), L"\\VarFileInfo\\Translation", &translation, &length) && translation &&
            length >= 4) {
          const WORD* pair = static_cast<const WORD*>(translation);
          // Language and code page as eight lower-case hex digits, written
          // by hand: a wide printf alone would add about 11 KB to the engine.
          wchar_t name[] = L"\\StringFileInfo\\00000000\\FileVersion";
          const uint32_t id = (static_cast<uint32_t>(pair[0]) << 16) | pair[1];
          for (int i = 0; i < 8; ++i) name[16 + i] = L"0123456789abcdef"[(id >> (28 - 4 * i)) & 0xF];
          void* text = nullptr;
          UINT units = 0;
          if (api.query(block.data(), name, &text, &units) && text && units > 0) {
            const lk::String marked = lk::WideToMarked(static_cast<const uint16_t*>(text),
                                                       static_cast<int32_t>(std::wcslen(static_cast<wchar_t*>(text))));
            result = NormaliseVersionText(marked);
          }
        }
      }
    }
  }
  ::SetLastError(savedError);
  return result;
}

}  // namespace sea::win
