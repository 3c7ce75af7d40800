#include "installer/win/crash/CrashFilter.h"

#include "core/Fatal.h"
#include "core/win/WinApi.h"

namespace sea::win {
namespace {

CrashHandler g_handler = nullptr;
DWORD g_mainThread = 0;
volatile LONG g_handlerRunning = 0;

// The notification thread and the block decoders (at most four).
constexpr int kMaxWorkers = 16;
volatile LONG g_workerCount = 0;
DWORD g_workers[kMaxWorkers];

// The first reported exception, kept for the report; later calls reuse it.
bool g_haveFirst = false;
EXCEPTION_RECORD g_firstRecord;
CONTEXT g_firstContext;

CrashRecord g_record;

bool IsWorkerThread(DWORD id) {
  const LONG count = g_workerCount;
  for (LONG i = 0; i < count && i < kMaxWorkers; ++i)
    if (g_workers[i] == id) return true;
  return false;
}

void FillRecord(const EXCEPTION_RECORD& exception, const CONTEXT& context) {
  CrashRecord& r = g_record;
  r.Code = exception.ExceptionCode;
  r.Address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(exception.ExceptionAddress));
  r.Continuable = (exception.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
  if (exception.ExceptionCode == kAccessViolation && exception.NumberParameters >= 2) {
    r.HaveAccessInfo = true;
    // 0 read, 1 write, 8 execution (counted as a read of the address).
    r.WriteAccess = exception.ExceptionInformation[0] == 1;
    r.MemoryAddress = static_cast<uint32_t>(exception.ExceptionInformation[1]);
  }
  const uint32_t registers[16] = {context.EFlags, context.Eax,   context.Ebx,   context.Ecx,
                                  context.Edx,    context.Edi,   context.Esi,   context.Eip,
                                  context.Ebp,    context.Esp,   context.SegCs, context.SegDs,
                                  context.SegEs,  context.SegFs, context.SegGs, context.SegSs};
  for (int i = 0; i < 16; ++i) r.Registers[i] = registers[i];
  r.FramePointer = context.Ebp;
  r.InstructionPointer = context.Eip;
}

// Runs the handler once; a crash inside it is not reported again.
LONG RunHandler() {
  if (g_handler == nullptr || ::InterlockedExchange(&g_handlerRunning, 1) != 0) return EXCEPTION_EXECUTE_HANDLER;
  FillRecord(g_firstRecord, g_firstContext);
  g_handler(g_record);
  // Both outcomes end the process here: continuing the search would put
  // the system's own crash dialog (or a debugger) after the report.
  return EXCEPTION_EXECUTE_HANDLER;
}

LONG __cdecl RunHandlerOnStack(void*) { return RunHandler(); }

// Calls fn(argument) with the stack pointer at `top` (16-byte aligned) and
// restores it afterwards.
LONG CallOnStack(uintptr_t top, LONG(__cdecl* fn)(void*), void* argument) {
  LONG result;
  __asm__ __volatile__(
      "movl %%esp, %%esi\n\t"
      "movl %1, %%esp\n\t"
      "andl $-16, %%esp\n\t"
      "subl $12, %%esp\n\t"
      "pushl %3\n\t"
      "call *%2\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result)
      : "r"(top), "r"(fn), "r"(argument)
      : "esi", "ecx", "edx", "memory", "cc");
  return result;
}

LONG WINAPI Filter(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (IsIgnoredException(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (IsWorkerThread(::GetCurrentThreadId())) return EXCEPTION_EXECUTE_HANDLER;
  if (!g_haveFirst) {
    g_haveFirst = true;
    g_firstRecord = *info->ExceptionRecord;
    g_firstContext = *info->ContextRecord;
  }
  if (g_firstRecord.ExceptionCode == kStackOverflow) {
    uintptr_t here;
    __asm__ __volatile__("movl %%esp, %0" : "=r"(here));
    return CallOnStack(here + kStackOverflowHeadroom, RunHandlerOnStack, nullptr);
  }
  return RunHandler();
}

void ReportLibraryFault(const char* text) {
  if (g_handler == nullptr || ::InterlockedExchange(&g_handlerRunning, 1) != 0) return;
  CrashRecord& r = g_record;
  r = CrashRecord{};
  r.Code = kLibraryFatalCode;
  r.Message = text;
  r.Continuable = false;
  // The frame of the report itself starts the stack walk.
  uintptr_t ebp;
  __asm__ __volatile__("movl %%ebp, %0" : "=r"(ebp));
  r.FramePointer = static_cast<uint32_t>(ebp);
  r.InstructionPointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  g_handler(r);
}

}  // namespace

void InstallCrashFilter(CrashHandler handler) {
  g_handler = handler;
  g_mainThread = ::GetCurrentThreadId();
  ::SetUnhandledExceptionFilter(Filter);
  lk::SetFaultReporter(ReportLibraryFault);
}

uint32_t MainThreadId() { return g_mainThread; }

const CONTEXT* CrashContext() { return g_haveFirst ? &g_firstContext : nullptr; }

void MarkWorkerThread() {
  const LONG slot = ::InterlockedIncrement(&g_workerCount) - 1;
  if (slot < kMaxWorkers) g_workers[slot] = ::GetCurrentThreadId();
}

}  // namespace sea::win
