#include "installer/win/Startup.h"

#include "core/Fatal.h"
#include "core/FileError.h"
#include "core/MarkedText.h"
#include "core/win/File.h"
#include "core/win/OsInfo.h"
#include "core/win/Privileges.h"
#include "installer/CommandLine.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/StartupRules.h"
#include "installer/win/Configuration.h"
#include "installer/win/EngineState.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/InstallSequence.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/Notification.h"
#include "installer/win/Payload.h"
#include "installer/win/VariableValues.h"
#include "installer/win/wizard/InstallerWindow.h"
#include "installer/win/wizard/LanguageDialog.h"
#include "installer/win/uninstall/SelfRemoval.h"
#include "installer/win/uninstall/UninstallSequence.h"

namespace sea::win {
namespace {

// The notification request of a successful uninstallation: the entry's
// "NotifyURL" with its "DisplayVersion" in place of "%version%".
void StartUninstallNotification() {
  const SetupConfig& config = GlobalSetupConfig();
  StartNotification(config.NotifyURL, config.DisplayVersion);
}

// The macro values of the message table, read at the moment of each lookup.
class EngineMacros : public MessageMacroSource {
 public:
  lk::String ProductName() const override { return GlobalSetupConfig().DisplayName; }
  lk::String Description() const override { return GlobalSetupConfig().Description; }
  lk::String OsName() const override { return lk::win::OsDescriptionText(); }
  lk::String ToWide(const lk::String& text) const override { return lk::MarkedToWide(text); }
};

const EngineMacros g_macros;

// The corrupt-installer text once the table holds it.
constexpr int kMessageCorrupt = 13;

// The module's own path, in marked form when the ANSI code page cannot hold it.
lk::String ModuleFileName() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return lk::String();
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(path), static_cast<int32_t>(length));
}

HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                         ::GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

void CopyIntoConfig(const CommandLineOptions& options, SetupConfig& config) {
  config.AutomaticMode = options.AutomaticMode;
  config.UninstallMode = options.UninstallMode;
  config.MinimisedStart = options.MinimisedStart;
  config.NoRestart = options.NoRestart;
  config.InstallDir = options.InstallDir;
  config.DisplayName = options.DisplayName;
  config.UninstallName = options.UninstallName;
  config.RunAfter = options.RunAfter;
  config.ExtraBatch1 = options.ExtraBatch1;
  config.ExtraBatch2 = options.ExtraBatch2;
  config.ExtraBatch3 = options.ExtraBatch3;
}

// The progress bar and the button images need the common controls.
void InitialiseCommonControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
}

}  // namespace

void HardenDllLoading() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  // Both calls are newer than the oldest supported Windows, hence the look-up.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr) setDefault(kSearchSystem32);
  // Without SetDefaultDllDirectories (XP, unpatched Vista and 7) this at least
  // takes the current folder out of the search order.
  auto setDirectory =
      reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDllDirectoryA")));
  if (setDirectory != nullptr) setDirectory("");
}

void SetApplicationTitle() {
  SetupConfig& config = GlobalSetupConfig();
  config.AppTitle = kApplicationTitle;
  // The record lives until the process ends, so the library may keep the pointer.
  lk::SetApplicationTitle(config.AppTitle.c_str());
}

void InitialiseOle() { Engine().OleInitialised = SUCCEEDED(::OleInitialize(nullptr)); }

void EnableTakeOwnershipPrivilege() { lk::win::EnablePrivilege("SeTakeOwnershipPrivilege", true); }

void StoreStartupState(HINSTANCE instance, const char* commandLine) {
  EngineState& state = Engine();
  state.Instance = instance;
  state.RawCommandLine = commandLine != nullptr ? commandLine : "";
  state.LargeIcon = LoadProgramIcon(instance, SM_CXICON, SM_CYICON);
  state.SmallIcon = LoadProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  Messages().SetMacroSource(&g_macros);
  InitialiseCommonControls();
  SetInstallerWindowFactory(&CreateInstallerWindow);
  SetCorruptTextSource([] { return Message(kMessageCorrupt); });
}

void ParseCommandLineIntoConfig() {
  CommandLineOptions options;
  lk::String reason;
  // The wide command line: its 8-bit form has been through the code page's
  // best-fit mapping, which turns characters such as U+FF02 into quotes.
  const uint16_t* commandLine = reinterpret_cast<const uint16_t*>(::GetCommandLineW());
  if (!ParseWideCommandLine(commandLine, options, reason)) ShowUsage(reason.c_str());
  CopyIntoConfig(options, GlobalSetupConfig());
}

void RunUninstallPath() {
  const SetupConfig& config = GlobalSetupConfig();
  if (config.UninstallName.IsEmpty()) ShowUsage(kProductNameRequired);
  bool found = false;
  const bool removed = RunUninstall(config.UninstallName, &found);
  if (removed) {
    StartUninstallNotification();
    ScheduleSelfRemoval();
    ExitInstaller(0);
  }
  // A product that is not installed, information that cannot be read, or a
  // run that left something behind is not a successful uninstallation.
  ExitInstaller(1);
}

void OpenOwnExecutable() {
  constexpr uint32_t kReadShared = lk::kOpenExisting | lk::kOpenNoWrite | lk::kOpenShareRead;
  EngineState& state = Engine();
  SetupConfig& config = GlobalSetupConfig();
  // The module's own file, never the name the command line gives: a caller
  // could name another installer there and have it read under this image.
  const lk::String path = ModuleFileName();
  int code = path.IsEmpty() ? lk::kFileNotFound : state.SetupFile.Open(path, kReadShared);
  if (code != lk::kFileOk) {
    lk::FatalF("Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s", path.c_str(),
               code, lk::FileErrorText(code));
  }
  config.SetupPath = path;
}

void LoadPayloadAndConfiguration() {
  SetupConfig& config = GlobalSetupConfig();
  Payload& payload = ThePayload();
  payload.Open(Engine().SetupFile);
  EngineVariables variables;
  ReadConfiguration(payload, &variables);
  // The table takes the messages in configuration order; its default rule
  // picks the same language as the configuration's.
  Messages().Load(config.LanguageNames, config.MessageCount, config.Messages);
}

void ChooseLanguage() {
  const SetupConfig& config = GlobalSetupConfig();
  if (Messages().LanguageCount() <= 1 || config.AutomaticMode) return;
  if (!RunLanguageDialog()) ExitCancelled();
}

void SetFallbackTitle() {
  EngineState& state = Engine();
  state.FallbackTitle = Message(0);
  if (state.InstallerWindow != nullptr) ::InvalidateRect(state.InstallerWindow, nullptr, TRUE);
}

void HandOverToWizard() {
  // The pages that apply in this mode, then the installation.
  RunSilentInstallation();
}

void ShowUsage(const char* reason) {
  char path[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  const lk::String text = UsageText(reason, FileNameOfPath(path).c_str());
  lk::Fatal(text.c_str());
}

}  // namespace sea::win
