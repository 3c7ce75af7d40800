#include "core/win/FaultGuard.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win/WinApi.h"

namespace lk::win {
namespace {

// The DLL of the test fixtures that crashes on purpose, next to this test.
HMODULE CrashingLibrary() {
  static HMODULE module = [] {
    wchar_t path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.rfind(L'\\'));
    return ::LoadLibraryW((folder + L"\\fixtures\\crashing.dll").c_str());
  }();
  return module;
}

template <typename Fn>
Fn Export(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(CrashingLibrary(), name)));
}

NT_TIB* ThreadBlock() {
  NT_TIB* block;
  asm("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

EXCEPTION_REGISTRATION_RECORD* ChainHead() { return ThreadBlock()->ExceptionList; }

class FaultGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(CrashingLibrary(), nullptr) << "fixtures\\crashing.dll not found"; }
};

TEST_F(FaultGuardTest, FaultsInForeignCodeAreCaughtWithTheirCode) {
  struct Case {
    const char* what;
    void (*call)();
    uint32_t code;
  };
  static const Case cases[] = {
      {"write through null", [] { Export<int (*)(int)>("WriteThroughNull")(7); }, 0xC0000005u},
      {"illegal instruction", [] { Export<void (*)()>("ExecuteIllegalInstruction")(); }, 0xC000001Du},
      {"not continuable", [] { Export<void (*)(DWORD)>("RaiseNotContinuable")(0xE0001234u); }, 0xE0001234u},
      {"DllRegisterServer", [] { Export<HRESULT(WINAPI*)()>("DllRegisterServer")(); }, 0xC0000005u},
  };
  EXCEPTION_REGISTRATION_RECORD* const head = ChainHead();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultInfo fault;
    EXPECT_EQ(RunGuarded([](void* call) { reinterpret_cast<void (*)()>(call)(); }, reinterpret_cast<void*>(c.call),
                         &fault),
              GuardResult::kFaulted);
    EXPECT_EQ(fault.Code, c.code);
    EXPECT_NE(fault.Address, 0u);
    // The thread's handler chain is as it was, so later faults find the
    // handlers they should.
    EXPECT_EQ(ChainHead(), head);
  }
}

TEST_F(FaultGuardTest, ARunawayRecursionIsCaught) {
  FaultInfo fault;
  auto recurse = [] { Export<int (*)(int)>("RecurseForever")(0); };
  EXPECT_EQ(RunGuardedCall(recurse, &fault), GuardResult::kFaulted);
  EXPECT_EQ(fault.Code, 0xC00000FDu);
}

TEST_F(FaultGuardTest, AReturningCallKeepsItsResultsAndLocals) {
  int result = 0;
  const int before = 41;
  auto add = [&] { result = before + 1; };
  FaultInfo fault;
  fault.Code = 99;
  EXPECT_EQ(RunGuardedCall(add, &fault), GuardResult::kReturned);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(fault.Code, 99u);  // untouched

  // Locals of the caller survive a fault, and the guard can be used again
  // at once, many times.
  EXCEPTION_REGISTRATION_RECORD* const head = ChainHead();
  int faults = 0;
  for (int i = 0; i < 300; ++i) {
    auto crash = [] { Export<int (*)(int)>("WriteThroughNull")(3); };
    if (RunGuardedCall(crash) == GuardResult::kFaulted) ++faults;
  }
  EXPECT_EQ(faults, 300);
  EXPECT_EQ(before, 41);
  EXPECT_EQ(ChainHead(), head);
}

TEST_F(FaultGuardTest, GuardsNest) {
  // The inner guard takes the fault; the outer call goes on and returns.
  GuardResult inner = GuardResult::kReturned;
  bool outerContinued = false;
  auto outer = [&] {
    auto crash = [] { Export<int (*)(int)>("WriteThroughNull")(1); };
    inner = RunGuardedCall(crash);
    outerContinued = true;
  };
  EXPECT_EQ(RunGuardedCall(outer), GuardResult::kReturned);
  EXPECT_EQ(inner, GuardResult::kFaulted);
  EXPECT_TRUE(outerContinued);

  // A fault after an inner guard returned belongs to the outer guard.
  auto outerCrash = [&] {
    auto fine = [] {};
    inner = RunGuardedCall(fine);
    Export<void (*)()>("ExecuteIllegalInstruction")();
  };
  FaultInfo fault;
  EXPECT_EQ(RunGuardedCall(outerCrash, &fault), GuardResult::kFaulted);
  EXPECT_EQ(inner, GuardResult::kReturned);
  EXPECT_EQ(fault.Code, 0xC000001Du);
}

// A handler frame of "foreign code" between the guard and the fault: it is
// asked first, declines, and is then unwound before the guard resumes. Its
// counts are kept outside the frame, which lives on the abandoned stack.
int foreignAsked = 0;
int foreignUnwound = 0;

extern "C" EXCEPTION_DISPOSITION __cdecl ForeignHandler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  if (record->ExceptionFlags & 0x6)
    ++foreignUnwound;
  else
    ++foreignAsked;
  return ExceptionContinueSearch;
}

TEST_F(FaultGuardTest, FramesAboveTheGuardAreAskedFirstAndUnwound) {
  auto call = [] {
    EXCEPTION_REGISTRATION_RECORD record;
    record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(reinterpret_cast<void*>(&ForeignHandler));
    record.Next = ChainHead();
    ThreadBlock()->ExceptionList = &record;
    Export<int (*)(int)>("WriteThroughNull")(5);
  };
  foreignAsked = foreignUnwound = 0;
  EXCEPTION_REGISTRATION_RECORD* const head = ChainHead();
  EXPECT_EQ(RunGuardedCall(call), GuardResult::kFaulted);
  EXPECT_EQ(foreignAsked, 1);
  EXPECT_EQ(foreignUnwound, 1);
  EXPECT_EQ(ChainHead(), head);
}

template <typename Result>
DWORD WINAPI GuardedCrashThread(void* context) {
  Result* r = static_cast<Result*>(context);
  FaultInfo fault;
  auto crash = [] { Export<int (*)(int)>("WriteThroughNull")(9); };
  r->result = RunGuardedCall(crash, &fault);
  r->code = fault.Code;
  return 0;
}

TEST_F(FaultGuardTest, EachThreadHasItsOwnGuards) {
  struct Result {
    GuardResult result = GuardResult::kReturned;
    uint32_t code = 0;
  } results[4];
  HANDLE threads[4];
  for (Result& r : results) {
    threads[&r - results] = ::CreateThread(
        nullptr, 0,
        &GuardedCrashThread<Result>, &r, 0, nullptr);
    ASSERT_NE(threads[&r - results], nullptr);
  }
  ::WaitForMultipleObjects(4, threads, TRUE, 30000);
  for (HANDLE h : threads) ::CloseHandle(h);
  for (const Result& r : results) {
    EXPECT_EQ(r.result, GuardResult::kFaulted);
    EXPECT_EQ(r.code, 0xC0000005u);
  }
}

}  // namespace
}  // namespace lk::win
