/*
 * Collects the facts about the running Windows into one record and answers questions from it.
 * QueryOsVersion fills the record from several system calls, and CurrentOsVersion keeps the result
 * for the life of the process. The tests and the description read that record, so they agree with
 * each other and cost no further system queries.
 */
#include "core/win/OsInfo.h"

#include "core/win/WinApi.h"

namespace lk::win {

namespace {

// Not in the headers of the XP target.
constexpr int kMetricTabletPc = 86;
constexpr int kMetricMediaCenter = 87;
constexpr int kMetricStarter = 88;
constexpr int kMetricServerR2 = 89;

// Gives null when the running system does not export the function, so callers must test the result
// before calling it.
template <typename Fn>
Fn Kernel32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

OsVersion QueryOsVersion() {
  OsVersion v;
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    // Systems before NT 4 SP6 know only the plain record.
    info = {};
    // The smaller size makes the call fill only the plain record. The service pack numbers, suite
    // mask and product type then stay zero.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  }
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.platform = info.dwPlatformId;
  v.servicePack = String(info.szCSDVersion);
  v.servicePackMajor = info.wServicePackMajor;
  v.servicePackMinor = info.wServicePackMinor;
  v.suiteMask = info.wSuiteMask;
  v.productType = info.wProductType;

  // GetProductInfo arrived with version 6; on older systems productInfo keeps its initial value.
  if (v.major > 5) {
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    if (auto getProductInfo = Kernel32Function<GetProductInfoFn>("GetProductInfo")) {
      DWORD type = 0;
      if (getProductInfo(v.major, v.minor, v.servicePackMajor, v.servicePackMinor, &type)) v.productInfo = type;
    }
  }
  if (v.major > 4) {
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    // Under WoW64 the ordinary GetSystemInfo describes the emulated x86 processor, while this one
    // reports the real one.
    if (auto getNativeSystemInfo = Kernel32Function<GetNativeSystemInfoFn>("GetNativeSystemInfo")) {
      SYSTEM_INFO system = {};
      getNativeSystemInfo(&system);
      v.is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
                  system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    }
  }
  v.mediaCenter = ::GetSystemMetrics(kMetricMediaCenter) != 0;
  v.starter = ::GetSystemMetrics(kMetricStarter) != 0;
  v.tabletPc = ::GetSystemMetrics(kMetricTabletPc) != 0;
  v.serverR2 = ::GetSystemMetrics(kMetricServerR2) != 0;
  return v;
}

}  // namespace

const OsVersion& CurrentOsVersion() {
  // A function-local static is initialized once, even when several threads arrive together.
  static const OsVersion version = QueryOsVersion();
  return version;
}

bool IsWindowsNT() { return IsNtPlatform(CurrentOsVersion()); }

bool Is64BitWindows() { return CurrentOsVersion().is64Bit; }

bool IsServer2003GenerationOrLater() { return lk::IsServer2003GenerationOrLater(CurrentOsVersion()); }

String OsDescriptionText(uint32_t options) { return DescribeOs(CurrentOsVersion(), options); }

}  // namespace lk::win
