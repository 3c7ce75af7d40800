// comcheck: asks Windows whether a registered component works, the way a
// program that uses it would.
//
//   comcheck create CLSID            creates the class in process (IUnknown)
//   comcheck typelib LIBID MAJOR MINOR  loads the registered type library
//   comcheck font FACE               the face is known to GDI
//   comcheck msi PRODUCTCODE         prints the product's install state
//                                    (5: installed)
// Exit codes: 0 yes, 1 no, 2 bad usage. A failure prints its code.
#include <cstdio>
#include <cwchar>
#include <string>

#include "core/win/WinApi.h"

namespace {

constexpr int kNo = 1;
constexpr int kUsage = 2;

int Create(const wchar_t* text) {
  CLSID clsid;
  if (FAILED(::CLSIDFromString(const_cast<wchar_t*>(text), &clsid))) return kUsage;
  IUnknown* object = nullptr;
  const HRESULT result = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&object));
  if (FAILED(result)) {
    std::printf("failed 0x%08lX\n", static_cast<unsigned long>(result));
    return kNo;
  }
  object->Release();
  std::printf("created\n");
  return 0;
}

int TypeLibrary(const wchar_t* text, const wchar_t* major, const wchar_t* minor) {
  GUID libid;
  if (FAILED(::CLSIDFromString(const_cast<wchar_t*>(text), &libid))) return kUsage;
  ITypeLib* library = nullptr;
  const HRESULT result = ::LoadRegTypeLib(libid, static_cast<WORD>(std::wcstoul(major, nullptr, 10)),
                                          static_cast<WORD>(std::wcstoul(minor, nullptr, 10)), 0, &library);
  if (FAILED(result)) {
    std::printf("failed 0x%08lX\n", static_cast<unsigned long>(result));
    return kNo;
  }
  library->Release();
  std::printf("loaded\n");
  return 0;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

int Font(const wchar_t* face) {
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &wanted, reinterpret_cast<FONTENUMPROCW>(&FaceFound), reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, dc);
  std::printf(found ? "found\n" : "missing\n");
  return found ? 0 : kNo;
}

int Product(const wchar_t* code) {
  using QueryStateFn = int(WINAPI*)(const wchar_t*);
  HMODULE msi = ::LoadLibraryW(L"msi.dll");
  auto query = msi ? reinterpret_cast<QueryStateFn>(reinterpret_cast<void*>(::GetProcAddress(msi, "MsiQueryProductStateW")))
                   : nullptr;
  if (query == nullptr) return kUsage;
  const int state = query(code);
  std::printf("%d\n", state);
  return state == 5 ? 0 : kNo;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return kUsage;
  ::CoInitialize(nullptr);
  const std::wstring command = argv[1];
  int code = kUsage;
  if (command == L"create") code = Create(argv[2]);
  else if (command == L"typelib" && argc >= 5) code = TypeLibrary(argv[2], argv[3], argv[4]);
  else if (command == L"font") code = Font(argv[2]);
  else if (command == L"msi") code = Product(argv[2]);
  std::fflush(stdout);
  ::CoUninitialize();
  return code;
}
