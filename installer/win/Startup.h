// The steps of the engine's start-up, in the order the entry function calls
// them. Each step either returns with its work done or ends the process
// through one of the named exits (usage text, fatal error, ExitInstaller).
#pragma once

#include "core/win/WinApi.h"

namespace sea::win {

/// The engine's application title, used as the default box caption.
constexpr const char kApplicationTitle[] = "Brisolt Setup";

/// Keeps the current folder and the PATH out of the DLL search order, so a
/// planted DLL next to a downloaded installer is never loaded.
void HardenDllLoading();
/// Step 1: AppTitle := "Brisolt Setup".
void SetApplicationTitle();
/// Step 3: OLE for the main thread.
void InitialiseOle();
/// Step 4: SeTakeOwnershipPrivilege for the process; a failure is ignored.
void EnableTakeOwnershipPrivilege();
/// Step 6: the instance handle, the raw command line and the two icons.
void StoreStartupState(HINSTANCE instance, const char* commandLine);
/// Step 7: parses the raw command line into SetupConfig; a refused command
/// line ends in the usage text.
void ParseCommandLineIntoConfig();
/// Step 8: the uninstall path. Never returns.
[[noreturn]] void RunUninstallPath();
/// Step 9: opens the own executable read-only for the life of the process.
void OpenOwnExecutable();
/// Steps 10 and 11: the payload container and the configuration block.
void LoadPayloadAndConfiguration();
/// Step 12: the language of every later message.
void ChooseLanguage();
/// Step 13: the installer window's fallback title from message 0.
void SetFallbackTitle();
/// Step 15: the wizard and the installation. Never returns.
[[noreturn]] void HandOverToWizard();

/// Ends the program through the fatal-error exit with the usage text headed
/// by `reason`. Never returns.
[[noreturn]] void ShowUsage(const char* reason);

}  // namespace sea::win
