/*
 * Collects the facts about the running Windows into one record, which RunningOsName turns into
 * text. Functions that older systems lack are looked up by name at run time, and their fields keep
 * their defaults when the lookup fails.
 */
#include "installer/win/OsName.h"

#include "core/win/WinApi.h"

namespace sea::win {
namespace {

// A direct import would stop the program from loading on a system without the function. The kernel
// module is already in the process, so no reference is taken or released.
template <typename Fn>
Fn KernelFunction(const char* name) {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  return kernel != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

lk::OsVersion ReadVersion() {
  lk::OsVersion v;
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    // Systems before NT 4 SP6 know only the plain record.
    info = {};
    // The size tells Windows which record it is given; the fields beyond the plain one, such as
    // the suite mask, stay zero.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  }
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.platform = info.dwPlatformId;
  v.servicePack = info.szCSDVersion;
  v.servicePackMajor = info.wServicePackMajor;
  v.servicePackMinor = info.wServicePackMinor;
  v.suiteMask = info.wSuiteMask;
  v.productType = info.wProductType;
  // Version 6.1 asks for the edition, 5.1 doesn't; productInfo changes only if the call succeeds.
  if (v.major > 5) {
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    if (auto getProductInfo = KernelFunction<GetProductInfoFn>("GetProductInfo")) {
      DWORD product = 0;
      if (getProductInfo(v.major, v.minor, v.servicePackMajor, v.servicePackMinor, &product)) v.productInfo = product;
    }
  }
  if (v.major > 4) {
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    if (auto getNativeSystemInfo = KernelFunction<GetNativeSystemInfoFn>("GetNativeSystemInfo")) {
      SYSTEM_INFO system = {};
      // Describes the real processor even to a 32-bit process on 64-bit Windows, where
      // GetSystemInfo would report x86.
      getNativeSystemInfo(&system);
      v.is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
                  system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    }
  }
  // GetSystemMetrics returns 0 for an index it doesn't know, so these four are false on older
  // systems.
  v.mediaCenter = ::GetSystemMetrics(SM_MEDIACENTER) != 0;
  v.starter = ::GetSystemMetrics(SM_STARTER) != 0;
  v.tabletPc = ::GetSystemMetrics(SM_TABLETPC) != 0;
  v.serverR2 = ::GetSystemMetrics(SM_SERVERR2) != 0;
  return v;
}

}  // namespace

const lk::OsVersion& RunningOsVersion() {
  // The language runs this initialiser once, even if several threads arrive together.
  static const lk::OsVersion version = ReadVersion();
  return version;
}

lk::String RunningOsName() { return lk::DescribeOs(RunningOsVersion(), 0); }

}  // namespace sea::win
