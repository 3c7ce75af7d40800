// The guards of function-local statics (__cxa_guard_acquire and friends).
//
// The runtime's versions report a recursive initialisation by throwing,
// which brings the exception runtime and the unwinder into the executable.
// These keep the same contract with plain atomics on the guard's own bytes:
//   byte 0     set once the object is built (the compiler tests it inline),
//   byte 1     set while one thread runs the initialiser,
//   bytes 4-7  that thread's id, so that re-entry from the same thread is
//              reported instead of waiting for itself forever.
// Other threads wait until the initialiser has finished or given up.
//
// Linked into brisolt-engine.exe and installer_win_tests only.
#include <cstdint>

#include "core/Fatal.h"
#include "core/win/WinApi.h"

namespace {

struct Guard {
  uint8_t done;
  uint8_t busy;
  uint8_t unused[2];
  uint32_t owner;
};
static_assert(sizeof(Guard) == 8, "the guard object of the Itanium C++ ABI is 64 bits");

Guard* AsGuard(int64_t* guard) { return reinterpret_cast<Guard*>(guard); }

}  // namespace

extern "C" int __cxa_guard_acquire(int64_t* guardObject) {
  Guard* guard = AsGuard(guardObject);
  const uint32_t self = ::GetCurrentThreadId();
  for (;;) {
    if (__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE)) return 0;
    uint8_t idle = 0;
    if (__atomic_compare_exchange_n(&guard->busy, &idle, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      // Another thread may have finished between the two tests.
      if (__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(&guard->busy, 0, __ATOMIC_RELEASE);
        return 0;
      }
      __atomic_store_n(&guard->owner, self, __ATOMIC_RELAXED);
      return 1;
    }
    if (__atomic_load_n(&guard->owner, __ATOMIC_RELAXED) == self) lk::InternalFatal(lk::kModuleCore, __LINE__);
    ::Sleep(1);
  }
}

extern "C" void __cxa_guard_release(int64_t* guardObject) {
  Guard* guard = AsGuard(guardObject);
  __atomic_store_n(&guard->owner, 0, __ATOMIC_RELAXED);
  // "done" before "busy": a waiter that sees the guard idle also sees it done.
  __atomic_store_n(&guard->done, 1, __ATOMIC_RELEASE);
  __atomic_store_n(&guard->busy, 0, __ATOMIC_RELEASE);
}

extern "C" void __cxa_guard_abort(int64_t* guardObject) {
  Guard* guard = AsGuard(guardObject);
  __atomic_store_n(&guard->owner, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&guard->busy, 0, __ATOMIC_RELEASE);
}
