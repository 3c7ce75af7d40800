// The low-memory handlers and the out-of-memory report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/String.h"

namespace lk {
namespace {

// Counts the call before it acts on its answer, so a handler that throws is still seen to have
// run.
class CountingHandler : public LowMemoryHandler {
 public:
  enum class Answer { kReleased, kNothing, kThrows };
  explicit CountingHandler(Answer answer) : answer_(answer) {}
  bool ReleaseMemory() override {
    ++calls;
    if (answer_ == Answer::kThrows) throw std::runtime_error("handler fault");
    return answer_ == Answer::kReleased;
  }
  int calls = 0;

 private:
  Answer answer_;
};

TEST(LowMemoryHandlers, EveryHandlerRunsAndAnyReleaseCounts) {
  using Answer = CountingHandler::Answer;
  struct Case {
    const char* name;
    Answer first, second;
    bool released;
  } cases[] = {
      {"none releases", Answer::kNothing, Answer::kNothing, false},
      {"second releases", Answer::kNothing, Answer::kReleased, true},
      // A throwing handler is skipped, the ones after it still run.
      {"first throws", Answer::kThrows, Answer::kReleased, true},
      {"both throw", Answer::kThrows, Answer::kThrows, false},
  };
  for (const Case& c : cases) {
    CountingHandler first(c.first), second(c.second);
    // The handler list is shared by the whole process, so each case starts from an empty one.
    ClearLowMemoryHandlers();
    AddLowMemoryHandler(&first);
    AddLowMemoryHandler(&second);
    EXPECT_EQ(RunLowMemoryHandlers(), c.released) << c.name;
    EXPECT_EQ(first.calls, 1) << c.name;
    EXPECT_EQ(second.calls, 1) << c.name;
    // With the first handler gone, the result depends on the second alone.
    RemoveLowMemoryHandler(&first);
    EXPECT_EQ(RunLowMemoryHandlers(), c.second == Answer::kReleased) << c.name;
    EXPECT_EQ(first.calls, 1) << c.name << ": a removed handler is not called";
    // The list still refers to second, a local of this loop pass, and must drop it before it is
    // destroyed.
    ClearLowMemoryHandlers();
  }
}

TEST(LowMemoryHandlers, SoftAllocationSucceedsWithoutAskingThem) {
  CountingHandler handler(CountingHandler::Answer::kReleased);
  ClearLowMemoryHandlers();
  AddLowMemoryHandler(&handler);
  void* block = SoftRealloc(nullptr, 64);
  ASSERT_NE(block, nullptr);
  // The block is released with std::free, so SoftRealloc has to take it from the C heap.
  std::free(block);
  EXPECT_EQ(handler.calls, 0);
  ClearLowMemoryHandlers();
}

TEST(OutOfMemoryReport, TextAdviceSizeAndStackWords) {
  uint32_t words[10];
  // For ten words i % 16 is just i, so each word shows its own index: word 9 is 0x99999999 + 9 =
  // 0x999999A2. The expected dump has eight words to a row, each row opened by a lone carriage
  // return.
  for (uint32_t i = 0; i < 10; ++i) words[i] = 0x11111111u * (i % 16) + i;
  char buffer[4096];
  FormatOutOfMemoryReport(buffer, sizeof buffer, 0x1234, words, 10);
  const std::string expected =
      "Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
      "Requested size = 4660 (0x00001234)\r\n\r\nStack contents:"
      "\r00000000 11111112 22222224 33333336 44444448 5555555A 6666666C 7777777E"
      "\r88888890 999999A2";
  EXPECT_EQ(std::string(buffer), expected);
}

TEST(OutOfMemoryReport, StaysWithinTheBuffer) {
  uint32_t words[80] = {};
  char buffer[64];
  // The fill makes the terminator provable: a zero in the last byte can only come from the
  // formatter. The 80 words need 640 hex digits, so the report has to be cut.
  std::memset(buffer, 'x', sizeof buffer);
  FormatOutOfMemoryReport(buffer, sizeof buffer, 1, words, 80);
  EXPECT_EQ(buffer[sizeof buffer - 1], 0);
  EXPECT_EQ(std::string(buffer).substr(0, 14), "Out Of Memory.");
}

}  // namespace
}  // namespace lk
