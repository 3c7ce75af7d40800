// The engine's guards of function-local statics (installer/win/runtime/
// StaticGuards.cpp), linked into this suite in place of the runtime's: every
// static of the suite goes through them, and these cases cover the races
// and the failure paths.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "core/Fatal.h"
#include "core/win/WinApi.h"

namespace {

LONG g_constructions = 0;

struct SlowToBuild {
  int value;
  SlowToBuild() {
    ::InterlockedIncrement(&g_constructions);
    // Keeps the object under construction while the other threads arrive.
    ::Sleep(50);
    value = 42;
  }
};

int ReadSlowStatic() {
  static SlowToBuild object;
  return object.value;
}

DWORD WINAPI ReadInThread(void* out) {
  *static_cast<int*>(out) = ReadSlowStatic();
  return 0;
}

TEST(StaticGuards, ThreadsRacingOnOneStaticBuildItOnceAndAllSeeItBuilt) {
  constexpr int kThreads = 8;
  HANDLE threads[kThreads];
  int values[kThreads] = {};
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = ::CreateThread(nullptr, 0, ReadInThread, &values[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  ASSERT_EQ(::WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE thread : threads) ::CloseHandle(thread);
  EXPECT_EQ(g_constructions, 1);
  for (int value : values) EXPECT_EQ(value, 42);
  EXPECT_EQ(ReadSlowStatic(), 42);
  EXPECT_EQ(g_constructions, 1);
}

int g_attempts = 0;

struct FailsFirstTime {
  FailsFirstTime() {
    if (++g_attempts == 1) throw 1;
  }
};

void UseFailsFirstTime() { static FailsFirstTime object; }

TEST(StaticGuards, AnInitialiserThatFailedRunsAgainOnTheNextUse) {
  EXPECT_ANY_THROW(UseFailsFirstTime());
  UseFailsFirstTime();
  UseFailsFirstTime();
  EXPECT_EQ(g_attempts, 2);
}

// A static whose initialiser uses the static itself.
int ReenteringValue();
int Reenter() { return ReenteringValue() + 1; }
int ReenteringValue() {
  static int value = Reenter();
  return value;
}

std::jmp_buf g_jump;
std::string g_fatalText;
void JumpOut(int) { std::longjmp(g_jump, 1); }
void RecordFatal(const char* text) { g_fatalText = text; }

TEST(StaticGuards, AnInitialiserReenteredOnItsOwnThreadIsFatal) {
  lk::SetFatalExitForTesting(JumpOut);
  lk::SetFatalDisplay(RecordFatal);
  if (setjmp(g_jump) == 0) ReenteringValue();
  lk::ResetFatalGuardForTesting();
  lk::SetFatalDisplay(nullptr);
  lk::SetFatalExitForTesting(nullptr);
  EXPECT_EQ(g_fatalText.rfind("Internal Fatal Error\r\nModule: lk_core\r\nLine: ", 0), 0u) << g_fatalText;
}

}  // namespace
