/*
 * Collects what the report says about the process into one CrashFacts. GatherCrashFacts fills the
 * module list first, from the tool-help functions or else from psapi.dll, because the stack walk
 * at the end takes that list as input. HaveModules and HaveTimes tell whether those two queries
 * succeeded; a failure there does not stop the rest from being gathered.
 */
#include "installer/win/crash/CrashFacts.h"

#include "core/String.h"
#include "core/win/OsInfo.h"
#include "core/win/WinApi.h"
#include "installer/PayloadFormat.h"
#include "installer/SetupConfig.h"
#include "installer/win/crash/CallStack.h"
#include "installer/win/crash/CrashFilter.h"

namespace sea::win {
namespace {

using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32*);

bool ModulesFromToolHelp(std::vector<CrashModule>& modules) {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  // Looked up by name at run time: a system whose kernel32.dll lacks these functions makes this
  // way return false instead of keeping the program from starting.
  auto snapshot = reinterpret_cast<SnapshotFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
  auto first = reinterpret_cast<ModuleWalkFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "Module32First")));
  auto next = reinterpret_cast<ModuleWalkFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "Module32Next")));
  if (snapshot == nullptr || first == nullptr || next == nullptr) return false;
  // Process number 0 stands for the calling process.
  lk::win::ScopedHandle list(snapshot(TH32CS_SNAPMODULE, 0));
  if (!list.Valid()) return false;
  MODULEENTRY32 entry;
  // Module32First fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = first(list.Get(), &entry); more; more = next(list.Get(), &entry)) {
    modules.push_back(CrashModule{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.modBaseAddr)),
                                  entry.modBaseSize, lk::String(entry.szExePath)});
    entry.dwSize = sizeof entry;
  }
  // An empty list counts as failure, so that the caller goes on to psapi.dll.
  return !modules.empty();
}

// The layout of psapi's MODULEINFO.
struct PsapiModuleInfo {
  void* Base;
  DWORD Size;
  void* Entry;
};

bool ModulesFromPsapi(std::vector<CrashModule>& modules) {
  lk::win::ScopedLibrary psapi("psapi.dll");
  using EnumFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
  using NameFn = DWORD(WINAPI*)(HANDLE, HMODULE, char*, DWORD);
  using InfoFn = BOOL(WINAPI*)(HANDLE, HMODULE, PsapiModuleInfo*, DWORD);
  auto enumerate = psapi.Function<EnumFn>("EnumProcessModules");
  auto fileName = psapi.Function<NameFn>("GetModuleFileNameExA");
  auto baseName = psapi.Function<NameFn>("GetModuleBaseNameA");
  auto information = psapi.Function<InfoFn>("GetModuleInformation");
  // One of the two name functions is enough; the other two have no substitute.
  if (enumerate == nullptr || information == nullptr || (fileName == nullptr && baseName == nullptr)) return false;
  HMODULE handles[512];
  DWORD needed = 0;
  HANDLE process = ::GetCurrentProcess();
  if (!enumerate(process, handles, sizeof handles, &needed)) return false;
  // `needed` is the room for all modules, not what was stored. With 4-byte handles, 600 modules
  // give 2400 bytes, but only 512 entries of the array are filled, so the count stops there.
  const DWORD count = needed / sizeof(HMODULE) < 512 ? needed / sizeof(HMODULE) : 512;
  for (DWORD i = 0; i < count; ++i) {
    PsapiModuleInfo info = {};
    // A module that cannot be queried is left out; the others are still listed.
    if (!information(process, handles[i], &info, sizeof info)) continue;
    char name[MAX_PATH] = {};
    // The full path is preferred. The base name steps in when that function is missing or returns
    // 0, and a module without either name is still listed by its address.
    if (fileName == nullptr || fileName(process, handles[i], name, MAX_PATH) == 0)
      if (baseName != nullptr) baseName(process, handles[i], name, MAX_PATH);
    modules.push_back(CrashModule{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.Base)), info.Size,
                                  lk::String(name)});
  }
  return !modules.empty();
}

// A FILETIME counts units of 100 nanoseconds, 10000 to the millisecond: 25,000,000 units become
// 2500 ms.
int64_t FileTimeMs(const FILETIME& t) {
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
}

lk::String InternetExplorerVersion() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return lk::String();
  lk::String version;
  // Newer versions keep the real number in "svcVersion".
  for (const char* name : {"svcVersion", "Version"}) {
    char value[128] = {};
    // One byte is held back because a registry string may be stored without its terminating zero;
    // the last byte of the cleared buffer then ends the text.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    // A value that is missing, empty or not plain text lets the loop try the next name.
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ && value[0] != 0) {
      version = value;
      break;
    }
  }
  ::RegCloseKey(key);
  return version;
}

}  // namespace

CrashFacts GatherCrashFacts(const CrashRecord& record) {
  CrashFacts facts;
  facts.AppName = GlobalSetupConfig().AppTitle;
  facts.AppVersion = kEngineVersion;
  facts.ProductLabel = GlobalSetupConfig().CrashReportLabel;
  // The second way runs only when the first found nothing, so the list never mixes entries of
  // both.
  facts.HaveModules = ModulesFromToolHelp(facts.Modules) || ModulesFromPsapi(facts.Modules);
  facts.ThreadId = ::GetCurrentThreadId();
  facts.MainThreadId = MainThreadId();
  FILETIME created, exited, kernel, user, now;
  if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    ::GetSystemTimeAsFileTime(&now);
    facts.HaveTimes = true;
    // Time passed since the process started, waiting included; the kernel and user times are
    // amounts of processor time and need no subtraction.
    facts.ProcessMs = FileTimeMs(now) - FileTimeMs(created);
    facts.KernelMs = FileTimeMs(kernel);
    facts.UserMs = FileTimeMs(user);
  }
  facts.OsText = lk::win::OsDescriptionText();
  facts.IeVersion = InternetExplorerVersion();
  char language[128] = {};
  ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof language);
  facts.LanguageName = language;
  facts.LocaleId = ::GetUserDefaultLCID();
  facts.CodePage = ::GetACP();
  facts.OutOfMemoryBefore = lk::OutOfMemoryOccurred();
  // CrashContext() is null until the filter has kept an exception; the walk then relies on the
  // pointers in `record`.
  facts.CallStack = WalkCallStack(record, CrashContext(), facts.Modules);
  return facts;
}

}  // namespace sea::win
