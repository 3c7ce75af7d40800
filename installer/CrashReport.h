// The crash report: the record the exception filter fills, the report text
// built from it and from what the process knows about itself, and the
// fields of the form that carries the report to the maker.
//
// Everything here is portable: the Windows side gathers the facts
// (registers, modules, the call stack, the system's names) into
// CrashFacts, so the exact text can be checked without a crash.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// The code that stands for a fatal error of the library.
constexpr uint32_t kLibraryFatalCode = 0xD1EB17CC;
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;

/// The registers in report order.
enum CrashRegister { kFlags, kEax, kEbx, kEcx, kEdx, kEdi, kEsi, kEip, kEbp, kEsp, kCs, kDs, kEs, kFs, kGs, kSs };

struct CrashRecord {
  uint32_t Code = 0;
  uint32_t Address = 0;
  const char* Message = nullptr;  ///< a fatal error's text
  bool Continuable = false;
  bool WriteAccess = false;       ///< access violation: a write
  bool HaveAccessInfo = false;    ///< access violation: the next two fields are known
  uint32_t MemoryAddress = 0;
  uint32_t Registers[16] = {};
  uint32_t FramePointer = 0;
  uint32_t InstructionPointer = 0;
};

struct CrashModule {
  uint32_t Start = 0;
  uint32_t Size = 0;
  lk::String Path;
};

/// What the process knows about itself at the moment of the crash.
struct CrashFacts {
  lk::String AppName, AppVersion, ProductLabel;
  bool HaveModules = false;
  std::vector<CrashModule> Modules;
  uint32_t ThreadId = 0, MainThreadId = 0;
  bool HaveTimes = false;
  int64_t ProcessMs = 0, KernelMs = 0, UserMs = 0;
  lk::String OsText, IeVersion, LanguageName;
  uint32_t LocaleId = 0, CodePage = 0;
  bool OutOfMemoryBefore = false;
  std::vector<lk::String> CallStack;  ///< one line per frame, without line ends
};

/// True for the codes the filter passes on without a report: breakpoint,
/// single step, a non-continuable exception and a C++ exception on its way
/// to a handler.
bool IsIgnoredException(uint32_t code);

/// The name of an exception code ("ACCESS_VIOLATION", ...), or
/// "UNKNOWN" for a code the table does not hold.
const char* ExceptionName(uint32_t code);

/// The report text, lines ending CR LF.
lk::String ComposeCrashReport(const CrashRecord& record, const CrashFacts& facts);

/// The four fields of the crash form, in sending order: "from", "body",
/// "subject", "headers".
struct CrashForm {
  lk::String From, Body, Subject, Headers;
};

/// Builds the form's fields: the subject names the running executable, the
/// extra header line comes first in the headers, an e-mail address adds
/// the reply headers and an "Email:" line, comments follow the report.
CrashForm ComposeCrashForm(const lk::String& report, const lk::String& email, const lk::String& comments,
                           const lk::String& executableName, const lk::String& sender, const lk::String& extraHeader);

}  // namespace sea
