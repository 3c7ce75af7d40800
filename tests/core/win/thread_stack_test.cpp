// The unused part of a thread's stack handed back: the pages below the frame
// leave the working set, while the frame keeps its contents and the stack
// still grows into the pages it gave back.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/win/ThreadStack.h"
#include "core/win/WinApi.h"

namespace lk::win {
namespace {

// The record of K32QueryWorkingSetEx: bit 0 of the attributes says the page
// is in the working set.
struct WorkingSetEntry {
  void* Address;
  ULONG_PTR Attributes;
};
using QueryWorkingSetExFn = BOOL(WINAPI*)(HANDLE, void*, DWORD);

constexpr int kDeepBytes = 600 * 1024;

// Uses kDeepBytes of stack below the caller's frame; returns the address of
// a page near the bottom of what it used and a sum that depends on every page.
__attribute__((noinline)) uintptr_t UseDeepStack(uint32_t* sum) {
  volatile uint8_t block[kDeepBytes];
  for (int i = 0; i < kDeepBytes; i += 4096) block[i] = static_cast<uint8_t>(i >> 12);
  uint32_t total = 0;
  for (int i = 0; i < kDeepBytes; i += 4096) total += block[i];
  *sum = total;
  return reinterpret_cast<uintptr_t>(&block[8192]) & ~uintptr_t{4095};
}

struct Outcome {
  bool QueryAvailable = false;
  bool ResidentBefore = false;
  bool ResidentAfter = true;
  unsigned long Released = 0;
  bool FrameIntact = false;
  uint32_t SumBefore = 0;
  uint32_t SumAfter = 0;
};

bool Resident(QueryWorkingSetExFn query, uintptr_t page) {
  WorkingSetEntry entry = {reinterpret_cast<void*>(page), 0};
  if (!query(::GetCurrentProcess(), &entry, sizeof entry)) return true;
  return (entry.Attributes & 1) != 0;
}

DWORD WINAPI ReleaseOnFreshThread(void* arg) {
  Outcome& out = *static_cast<Outcome*>(arg);
  auto query = reinterpret_cast<QueryWorkingSetExFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "K32QueryWorkingSetEx")));
  out.QueryAvailable = query != nullptr;
  uint8_t frame[4096];
  for (int i = 0; i < 4096; ++i) frame[i] = static_cast<uint8_t>(i * 7);
  const uintptr_t deep = UseDeepStack(&out.SumBefore);
  if (query != nullptr) out.ResidentBefore = Resident(query, deep);
  out.Released = ReleaseUnusedStack();
  if (query != nullptr) out.ResidentAfter = Resident(query, deep);
  bool intact = true;
  for (int i = 0; i < 4096; ++i) intact = intact && frame[i] == static_cast<uint8_t>(i * 7);
  out.FrameIntact = intact;
  UseDeepStack(&out.SumAfter);
  return 0;
}

TEST(ThreadStackWin, PagesBelowTheFrameLeaveTheWorkingSetAndTheStackStillGrows) {
  Outcome out;
  // 1 MiB reserved: room for the deep use below the test's own frames.
  ScopedHandle thread(
      ::CreateThread(nullptr, 1024 * 1024, &ReleaseOnFreshThread, &out, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  ASSERT_TRUE(thread.Get() != nullptr);
  ASSERT_EQ(::WaitForSingleObject(thread.Get(), 30000), WAIT_OBJECT_0);
  ASSERT_TRUE(out.QueryAvailable);
  EXPECT_TRUE(out.ResidentBefore);
  EXPECT_GE(out.Released, static_cast<unsigned long>(kDeepBytes - 64 * 1024));
  EXPECT_FALSE(out.ResidentAfter);
  EXPECT_TRUE(out.FrameIntact);
  EXPECT_NE(out.SumBefore, 0u);
  EXPECT_EQ(out.SumAfter, out.SumBefore);
}

}  // namespace
}  // namespace lk::win
