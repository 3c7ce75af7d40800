// The library's new-handler when memory really runs out: a 32-bit process
// cannot get a block of almost 4 GiB, so the request below fails for real.
#include <gtest/gtest.h>

#include <csetjmp>
#include <new>
#include <string>

#include "core/Fatal.h"
#include "core/String.h"

namespace lk {
namespace {

std::jmp_buf g_jump;
std::string g_fatalText;
void JumpOut(int) { std::longjmp(g_jump, 1); }
void Record(const char* text) { g_fatalText = text; }

TEST(NewHandlerWin, ExhaustedMemoryEndsWithTheReport) {
  ClearLowMemoryHandlers();
  InstallNewHandler();
  SetFatalExitForTesting(JumpOut);
  SetFatalDisplay(Record);
  g_fatalText.clear();
  void* block = nullptr;
  if (setjmp(g_jump) == 0) block = HardRealloc(nullptr, 0xFFFFFF00u);
  ResetFatalGuardForTesting();
  SetFatalDisplay(nullptr);
  SetFatalExitForTesting(nullptr);
  std::set_new_handler(nullptr);

  EXPECT_EQ(block, nullptr);
  EXPECT_TRUE(OutOfMemoryOccurred());
  const std::string head =
      "Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
      "Requested size = 4294967040 (0xFFFFFF00)\r\n\r\nStack contents:\r";
  ASSERT_EQ(g_fatalText.substr(0, head.size()), head);
  // 80 words of eight hex digits, each after a CR or a space.
  EXPECT_EQ(g_fatalText.size(), head.size() - 1 + 80 * 9);
}

}  // namespace
}  // namespace lk
