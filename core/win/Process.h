// Starting programs, the command interpreter, the current folder and the
// shell's verbs.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/win/WinApi.h"

namespace lk::win {

/// RunProcess flags.
constexpr uint32_t kRunWait = 0x1;             ///< wait and return the exit code
constexpr uint32_t kRunNewConsole = 0x2;
constexpr uint32_t kRunIdlePriority = 0x4;
constexpr uint32_t kRunHighPriority = 0x8;     ///< wins over idle
constexpr uint32_t kRunHidden = 0x10;
constexpr uint32_t kRunMaximized = 0x20;       ///< wins over minimised and hidden
constexpr uint32_t kRunMinimized = 0x40;       ///< wins over hidden
constexpr uint32_t kRunErrorBox = 0x80;        ///< "Unable to create process:" box on failure
constexpr uint32_t kRunPumpMessages = 0x100;   ///< dispatch window messages while waiting
constexpr uint32_t kRunInheritHandles = 0x200;
constexpr uint32_t kRunInProgramFolder = 0x800;  ///< default working folder: the program's

/// RunProcess results besides an exit code.
constexpr uint32_t kRunNotStarted = 0x80000000u;  ///< empty command line or creation failed
constexpr uint32_t kRunNoExitCode = 0x80000001u;  ///< started without waiting, or no exit code

/// Starts a command line. Returns the exit code with kRunWait, otherwise
/// kRunNoExitCode once started, or kRunNotStarted (last error tells why).
/// An empty working folder means the caller's current folder.
uint32_t RunProcess(const String& commandLine, uint32_t flags = 0, const String& workingFolder = String());

/// The program named at the front of a command line, quotes removed.
String ProgramOfCommandLine(const String& commandLine);

/// The expansion of "%comspec%", or "cmd.exe" when it is not set.
String CommandInterpreter();

/// Sets the current folder; marked Unicode paths go through the wide call.
bool SetCurrentFolder(const String& path);

/// Asks the shell to perform a verb on a file. When the shell answers
/// access denied for the default or "open" verb, it is asked once more with
/// "runas" (elevation). An empty file name fails with ERROR_INVALID_NAME.
bool ShellOpen(const String& file, const String& parameters = String(), const String& folder = String(),
               const String& verb = String(), int show = SW_SHOWNORMAL);

}  // namespace lk::win
