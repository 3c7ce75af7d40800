#include "installer/win/registration/ComServers.h"

#include "core/Path.h"
#include "core/win/ErrorText.h"
#include "core/win/FaultGuard.h"
#include "core/win/FileSystem.h"
#include "core/win/Process.h"
#include "core/win/SystemFolders.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"

namespace sea::win {

namespace {

using ServerEntryFn = HRESULT(WINAPI*)();

// The type-library functions take at most this many characters of path.
constexpr int32_t kMaxTypeLibraryPath = 260;

uint32_t RunRegsvr32(const lk::String& path, bool unregister) {
  const lk::String command =
      lk::String::Formatted("regsvr32.exe /s %s\"%s\"", unregister ? "/u " : "", path.c_str());
  return lk::win::RunProcess(command, lk::win::kRunWait | lk::win::kRunHidden, lk::win::SystemDirectory());
}

// Calls an entry point of a self-registering DLL in this process and logs
// what happened up to the call. False when the library or the entry point
// is missing. After a fault the library stays loaded: its detach code could
// fault again outside any guard.
struct InProcessCall {
  const lk::String* Path;
  const char* Entry;
  bool Report;
  HMODULE Module = nullptr;
  bool Called = false;

  void operator()() {
    // Its own folder is searched first for the DLLs it needs, as regsvr32
    // does.
    Module = ::LoadLibraryExW(lk::WidePathOf(*Path).WideW(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (Module == nullptr) {
      if (Report) sea::Log("LoadLibrary() Failed\r\n");
      return;
    }
    auto entry = reinterpret_cast<ServerEntryFn>(reinterpret_cast<void*>(::GetProcAddress(Module, Entry)));
    if (entry == nullptr) {
      if (Report) LogF("GetProcAddress(\"%s\") Failed\r\n", Entry);
    } else {
      // The server's own result is not looked at: many return failure codes
      // for parts they could not register and work regardless.
      entry();
      Called = true;
      if (Report) sea::Log("OK\r\n");
    }
    ::FreeLibrary(Module);
    Module = nullptr;
  }
};

void RegisterComServer(const lk::String& path, bool product64Bit) {
  LogF("Registering COM File \"%s\"...", path.c_str());
  lk::win::GuardResult guard;
  if (product64Bit) {
    uint32_t code = 0;
    auto run = [&] { code = RunRegsvr32(path, false); };
    guard = lk::win::RunGuardedCall(run);
    if (guard == lk::win::GuardResult::kReturned) {
      if (code == 0)
        Log("OK\r\n");
      else
        LogF("FAILED, code %d\r\n", static_cast<int>(code));
    }
  } else {
    InProcessCall call{&path, "DllRegisterServer", true};
    guard = lk::win::RunGuardedCall(call);
  }
  if (guard == lk::win::GuardResult::kFaulted) {
    Log("CRASHED!\r\n");
    AppendFailureF("Crashed while registering COM file %s\r\n", lk::NamePart(path).c_str());
  }
}

// The path as the type-library functions take it: UTF-16, cut to 260
// characters.
lk::String TypeLibraryPath(const lk::String& path) {
  lk::String wide = lk::WidePathOf(path);
  if (wide.WideLength() > kMaxTypeLibraryPath) wide.TruncateAt(kMaxTypeLibraryPath * 2);
  return wide;
}

void RegisterTypeLibrary(const lk::String& path) {
  LogF("Registering Type Library \"%s\"...", path.c_str());
  const lk::String wide = TypeLibraryPath(path);
  HRESULT result = S_OK;
  auto call = [&] {
    ITypeLib* library = nullptr;
    result = ::LoadTypeLib(wide.WideW(), &library);
    if (SUCCEEDED(result)) {
      result = ::RegisterTypeLib(library, const_cast<OLECHAR*>(wide.WideW()), nullptr);
      library->Release();
    }
  };
  if (lk::win::RunGuardedCall(call) == lk::win::GuardResult::kFaulted) {
    Log("CRASHED!\r\n");
    AppendFailureF("Crashed while registering TLB file %s\r\n", lk::NamePart(path).c_str());
  } else if (SUCCEEDED(result)) {
    Log("OK\r\n");
  } else {
    LogTexts("FAILED\r\n", lk::win::SystemErrorText(static_cast<uint32_t>(result)).c_str(), "\r\n", nullptr);
  }
}

}  // namespace

void RegisterComServers(const std::vector<lk::String>& comServers, const std::vector<lk::String>& typeLibraries,
                        bool product64Bit) {
  for (const lk::String& path : comServers) RegisterComServer(path, product64Bit);
  for (const lk::String& path : typeLibraries) RegisterTypeLibrary(path);
}

bool UnregisterComServer(const lk::String& path, bool product64Bit) {
  if (product64Bit) {
    uint32_t code = 0;
    auto run = [&] { code = RunRegsvr32(path, true); };
    return lk::win::RunGuardedCall(run) == lk::win::GuardResult::kReturned && code == 0;
  }
  InProcessCall call{&path, "DllUnregisterServer", false};
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned && call.Called;
}

bool UnregisterTypeLibrary(const lk::String& path) {
  const lk::String wide = TypeLibraryPath(path);
  bool done = false;
  auto call = [&] {
    ITypeLib* library = nullptr;
    if (FAILED(::LoadTypeLib(wide.WideW(), &library))) return;
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
      done = SUCCEEDED(::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                           attributes->lcid, attributes->syskind));
      library->ReleaseTLibAttr(attributes);
    }
    library->Release();
  };
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned && done;
}

}  // namespace sea::win
