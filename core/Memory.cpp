// Soft and hard allocation, the low-memory handlers and the library's
// new-handler with its out-of-memory report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/Fatal.h"
#include "core/TextFormat.h"
#include "core/String.h"

namespace lk {

namespace {

constexpr int kAllocationAttempts = 100;
constexpr int kMaxHandlerRuns = 50000;

std::vector<LowMemoryHandler*>& Handlers() {
  static std::vector<LowMemoryHandler*> handlers;
  return handlers;
}

int g_handlerRuns = 0;
bool g_outOfMemory = false;
const char* g_advice = "Make sure the hard drive is not full.";
// std::new_handler carries no size, so HardRealloc keeps the size of the
// failing request here for the report.
size_t g_lastRequest = 0;

// The words from this function's frame upwards (its caller's frames): the
// stack contents of the report. Deliberately reads outside any one object,
// hence no address sanitising.
__attribute__((noinline, no_sanitize("address"))) void CopyStackWords(uint32_t* words, int count) {
  const volatile uint32_t* stack = static_cast<const volatile uint32_t*>(__builtin_frame_address(0));
  for (int i = 0; i < count; ++i) words[i] = stack[i];
}

constexpr int kStackWords = 80;

// The end of an allocation that nothing could satisfy. Built with exceptions
// (native code, the tests) it throws std::bad_alloc. The engine is built
// without them and ends in the fatal exit instead; there the library's
// new-handler, installed at start-up, has already ended the process.
[[noreturn]] void ThrowBadAlloc() {
#if __cpp_exceptions
  throw std::bad_alloc();
#else
  InternalFatal(kModuleCore, __LINE__);
#endif
}

// Runs when an allocation fails. The heap is exhausted at this point, so the
// report is built in static storage: allocating for it would fail again and
// re-enter this handler until the stack overflows.
void LibraryNewHandler() {
  g_outOfMemory = true;
  if (RunLowMemoryHandlers()) return;
  static char report[4096];
  static uint32_t words[kStackWords];
  CopyStackWords(words, kStackWords);
  FormatOutOfMemoryReport(report, sizeof report, g_lastRequest, words, kStackWords);
  FatalFault(report);
}

}  // namespace

void AddLowMemoryHandler(LowMemoryHandler* handler) {
  if (handler) Handlers().push_back(handler);
}

void RemoveLowMemoryHandler(LowMemoryHandler* handler) {
  auto& h = Handlers();
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] == handler) {
      h.erase(h.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void ClearLowMemoryHandlers() { Handlers().clear(); }

void FormatOutOfMemoryReport(char* buffer, size_t size, size_t requested, const uint32_t* stackWords,
                             int wordCount) {
  if (buffer == nullptr || size == 0) return;
  const unsigned request = static_cast<unsigned>(requested);
  int used = FormatText(buffer, size, "%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)\r\n\r\nStack contents:",
                        "Out Of Memory", g_advice, request, request);
  // A CR before words 0, 8, 16, ..., a space before the others.
  for (int i = 0; i < wordCount && used >= 0 && static_cast<size_t>(used) < size; ++i)
    used += FormatText(buffer + used, size - static_cast<size_t>(used), "%c%08X", (i % 8 == 0) ? '\r' : ' ',
                       static_cast<unsigned>(stackWords[i]));
  buffer[size - 1] = 0;
}

bool RunLowMemoryHandlers() {
  if (g_handlerRuns >= kMaxHandlerRuns) return false;
  ++g_handlerRuns;
  bool released = false;
  for (LowMemoryHandler* h : Handlers()) {
#if __cpp_exceptions
    try {
      if (h->ReleaseMemory()) released = true;
    } catch (...) {
    }
#else
    if (h->ReleaseMemory()) released = true;
#endif
  }
  return released;
}

bool OutOfMemoryOccurred() { return g_outOfMemory; }
void SetOutOfMemoryAdvice(const char* advice) { g_advice = advice ? advice : ""; }
const char* OutOfMemoryAdvice() { return g_advice; }
void InstallNewHandler() { std::set_new_handler(LibraryNewHandler); }

void* SoftRealloc(void* block, size_t size) {
  for (int attempt = 0; attempt < kAllocationAttempts; ++attempt) {
    if (void* p = std::realloc(block, size)) return p;
    if (!RunLowMemoryHandlers()) break;
  }
  return nullptr;
}

void FailAllocation(size_t size) {
  g_lastRequest = size;
  for (int attempt = 0; attempt < kAllocationAttempts; ++attempt) {
    std::new_handler handler = std::get_new_handler();
    if (!handler) break;
    // Released memory cannot help a request beyond the limit; the library's
    // handler ends the program once nothing more is released.
    handler();
  }
  ClearLowMemoryHandlers();
  ThrowBadAlloc();
}

void* HardRealloc(void* block, size_t size) {
  g_lastRequest = size;
  for (int attempt = 0; attempt < kAllocationAttempts; ++attempt) {
    if (void* p = std::realloc(block, size)) return p;
    if (attempt == kAllocationAttempts - 2) ClearLowMemoryHandlers();
    std::new_handler handler = std::get_new_handler();
    if (!handler) break;
    handler();
  }
  ClearLowMemoryHandlers();
  if (std::new_handler handler = std::get_new_handler()) handler();
  ThrowBadAlloc();
}

}  // namespace lk
