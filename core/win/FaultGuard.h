// Fault guards around calls into foreign code: a publisher's DLL, or a
// system component that may load one (type libraries, drivers, MSI
// packages, image binding, the firewall, shell associations).
//
// The compiler has no structured exception handling for 32-bit targets, so
// the guard registers its own exception-handler frame on the thread's frame
// chain for the length of the call. A fault that no handler of the foreign
// code takes reaches that frame; the guard lets every frame above it clean
// up (the system's global unwind, which runs their termination handlers),
// then resumes the thread at the guard's recovery point with the stack and
// registers it had when the call began. The caller learns that the call
// faulted and goes on with its next item.
//
// The guard does not catch faults on other threads, exits of the process
// by the foreign code, faults the foreign code handles itself, or damage
// that shows only later (a corrupted heap, a lock left held). A stack
// overflow is caught once: the stack's guard page is not re-armed.
#pragma once

#include <cstdint>

namespace lk::win {

/// What a guarded call ended with.
enum class GuardResult : int {
  kReturned = 0,  ///< the call returned normally
  kFaulted = 1,   ///< an exception reached the guard; the call was abandoned
};

/// The exception that ended a guarded call.
struct FaultInfo {
  uint32_t Code = 0;         ///< exception code, e.g. 0xC0000005 (access violation)
  uintptr_t Address = 0;     ///< where it was raised
};

using GuardedCall = void (*)(void* context);

/// Runs call(context) inside a fault guard. On kFaulted, `fault` (when not
/// null) receives the exception. Guards nest: the innermost guard takes a
/// fault first. The call must not throw C++ exceptions (the engine has
/// none; the guard's frame would be left on the chain).
GuardResult RunGuarded(GuardedCall call, void* context, FaultInfo* fault = nullptr);

/// Same for any callable, e.g. a lambda that captures its arguments.
template <typename Callable>
GuardResult RunGuardedCall(Callable& callable, FaultInfo* fault = nullptr) {
  return RunGuarded([](void* context) { (*static_cast<Callable*>(context))(); }, &callable, fault);
}

}  // namespace lk::win
