// The engine's fault exits of the C++ runtime (installer/win/runtime/
// Allocation.cpp and LibraryFaults.cpp), linked into this suite in place of
// the runtime's throwing versions.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "core/Fatal.h"

namespace {

constexpr char kInternalFatal[] = "Internal Fatal Error\r\nModule: lk_core\r\nLine: ";

std::jmp_buf g_jump;
std::string g_fatalText;
void JumpOut(int) { std::longjmp(g_jump, 1); }
void RecordFatal(const char* text) { g_fatalText = text; }

// Runs body and returns the fatal text it produced ("" when none).
template <typename F>
std::string FatalTextOf(F body) {
  g_fatalText.clear();
  lk::SetFatalExitForTesting(JumpOut);
  lk::SetFatalDisplay(RecordFatal);
  if (setjmp(g_jump) == 0) body();
  lk::ResetFatalGuardForTesting();
  lk::SetFatalDisplay(nullptr);
  lk::SetFatalExitForTesting(nullptr);
  return g_fatalText;
}

bool IsInternalFatal(const std::string& text) { return text.rfind(kInternalFatal, 0) == 0; }

// A request no 32-bit heap can satisfy; volatile so that the compiler does
// not reason about the size.
std::size_t ImpossibleSize() {
  volatile std::size_t size = static_cast<std::size_t>(-64);
  return size;
}

// Restores the new-handler of the process at the end of a test.
class NewHandlerScope {
 public:
  explicit NewHandlerScope(std::new_handler handler) : saved_(std::set_new_handler(handler)) {}
  ~NewHandlerScope() { std::set_new_handler(saved_); }

 private:
  std::new_handler saved_;
};

int g_handlerCalls = 0;
void HandlerGivingUpAfterThreeCalls() {
  if (++g_handlerCalls == 3) std::set_new_handler(nullptr);
}

TEST(EngineAllocation, CallsTheNewHandlerUntilItIsRemovedThenEndsInTheFatalExit) {
  g_handlerCalls = 0;
  NewHandlerScope scope(HandlerGivingUpAfterThreeCalls);
  const std::string text = FatalTextOf([] { ::operator delete(::operator new(ImpossibleSize())); });
  EXPECT_EQ(g_handlerCalls, 3);
  EXPECT_TRUE(IsInternalFatal(text)) << text;
}

TEST(EngineAllocation, NothrowFormsReturnNullWithoutAHandler) {
  NewHandlerScope scope(nullptr);
  std::string text = FatalTextOf([] {
    EXPECT_EQ(::operator new(ImpossibleSize(), std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](ImpossibleSize(), std::nothrow), nullptr);
  });
  EXPECT_EQ(text, "");
}

TEST(EngineAllocation, EmptyRequestsGiveDistinctBlocks) {
  void* first = ::operator new(0);
  void* second = ::operator new[](0);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ::operator delete(first);
  ::operator delete[](second);
}

struct ContainerFault {
  const char* what;
  void (*body)();
};

const ContainerFault kContainerFaults[] = {
    {"vector::at beyond the end", [] { (void)std::vector<int>(2).at(2); }},
    {"vector::reserve beyond max_size", [] { std::vector<int> v; v.reserve(v.max_size() + 1); }},
    {"string::substr from beyond the end", [] { (void)std::string("ab").substr(3); }},
    {"string::at beyond the end", [] { (void)std::string("ab").at(2); }},
};

TEST(EngineLibraryFaults, ContainerFaultsEndInTheFatalExit) {
  for (const ContainerFault& fault : kContainerFaults) {
    const std::string text = FatalTextOf(fault.body);
    EXPECT_TRUE(IsInternalFatal(text)) << fault.what << ": " << text;
  }
}

}  // namespace
