#include "core/win/ThreadStack.h"

#include <cstdint>

#include "core/win/WinApi.h"

namespace lk::win {

namespace {

constexpr uintptr_t kPage = 4096;
// Kept below the frame: what the caller's next few calls use at once.
constexpr uintptr_t kKeptBelowFrame = 16 * 1024;

}  // namespace

unsigned long ReleaseUnusedStack() {
  const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(::NtCurrentTeb());
  volatile char frame = 0;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&frame);
  // StackLimit is the lowest committed page: nothing below it is touched.
  const uintptr_t low = (reinterpret_cast<uintptr_t>(tib->StackLimit) + kPage - 1) & ~(kPage - 1);
  if (here < low + kKeptBelowFrame + kPage) return 0;
  const uintptr_t high = (here - kKeptBelowFrame) & ~(kPage - 1);
  // MEM_RESET keeps the pages committed (a thread's stack must stay so); the
  // protection argument is ignored but must be valid.
  if (::VirtualAlloc(reinterpret_cast<void*>(low), high - low, MEM_RESET, PAGE_READWRITE) == nullptr) return 0;
  return static_cast<unsigned long>(high - low);
}

}  // namespace lk::win
