#include "core/win/FaultGuard.h"

#include "core/win/WinApi.h"

#if !defined(__i386__)
#error "the fault guard registers x86 exception-handler frames; other targets need their own guard"
#endif

namespace lk::win {
namespace {

// The guard's frame on the thread's exception-handler chain. The record
// comes first because the system hands the handler the record's address;
// it must lie on the thread's stack (the dispatcher refuses frames that do
// not), which it does as a local of RunGuarded.
struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD Record;
  // __builtin_setjmp buffer: frame pointer, resume address, stack pointer.
  void* Resume[5];
  FaultInfo Fault;
  // Set once the handler has taken a fault; a second one that arrives
  // while the frames above are being unwound is left to outer handlers.
  volatile LONG Handling;
};

// Exception flags of the unwind calls, which every frame handler receives
// and must pass on.
constexpr DWORD kUnwindFlags = 0x2 | 0x4;  // unwinding, exit unwind

// The thread's information block, whose first field is the head of the
// handler chain (read directly: the header's accessor trips a compiler
// warning about segment-relative reads).
NT_TIB* ThreadBlock() {
  NT_TIB* block;
  asm("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

void SetChainHead(EXCEPTION_REGISTRATION_RECORD* head) {
  *static_cast<EXCEPTION_REGISTRATION_RECORD* volatile*>(&ThreadBlock()->ExceptionList) = head;
}

// Unwinds every frame registered above `target`: their handlers run with
// the unwinding flag (foreign termination handlers release what they hold),
// and the chain ends at `target` afterwards. Called through assembly since
// some versions of the system's unwind do not keep EBX, ESI and EDI.
void UnwindTo(EXCEPTION_REGISTRATION_RECORD* target, EXCEPTION_RECORD* record) {
  void* unwind = reinterpret_cast<void*>(&::RtlUnwind);
  asm volatile(
      "pushl $0\n\t"       // return value
      "pushl %%edx\n\t"    // exception record
      "pushl $0\n\t"       // target address (unused on x86)
      "pushl %%eax\n\t"    // target frame
      "call *%%ecx\n\t"    // stdcall: the callee pops the four arguments
      : "+a"(target), "+d"(record), "+c"(unwind)
      :
      : "ebx", "esi", "edi", "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl BrisoltFaultGuardHandler(EXCEPTION_RECORD* record, void* establisher,
                                                                   CONTEXT*, void*) {
  if ((record->ExceptionFlags & kUnwindFlags) != 0) return ExceptionContinueSearch;
  GuardFrame* frame = static_cast<GuardFrame*>(establisher);
  if (frame->Handling != 0) return ExceptionContinueSearch;
  frame->Handling = 1;
  frame->Fault.Code = record->ExceptionCode;
  frame->Fault.Address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  UnwindTo(&frame->Record, record);
  // Back to RunGuarded with the stack it had when the call began; the
  // dispatcher's frames below are abandoned, as a compiler's handler does.
  __builtin_longjmp(frame->Resume, 1);
}

}  // namespace

// Not inlined: the frame and its recovery point belong to this function's
// own stack frame, which stays put for the whole call.
__attribute__((noinline)) GuardResult RunGuarded(GuardedCall call, void* context, FaultInfo* fault) {
  GuardFrame frame;
  frame.Record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(reinterpret_cast<void*>(&BrisoltFaultGuardHandler));
  frame.Record.Next = ThreadBlock()->ExceptionList;
  frame.Handling = 0;
  if (__builtin_setjmp(frame.Resume) == 0) {
    SetChainHead(&frame.Record);
    call(context);
    SetChainHead(frame.Record.Next);
    return GuardResult::kReturned;
  }
  // Resumed by the handler: the unwind left this frame at the chain's head.
  SetChainHead(frame.Record.Next);
  if (fault != nullptr) *fault = frame.Fault;
  return GuardResult::kFaulted;
}

}  // namespace lk::win
