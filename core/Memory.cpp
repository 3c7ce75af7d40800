// Soft and hard allocation, the low-memory handlers and the library's
// new-handler with its out-of-memory report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/Fatal.h"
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

void LibraryNewHandler() {
  g_outOfMemory = true;
  if (RunLowMemoryHandlers()) return;
  String text;
  text.Format("%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)\r\n\r\nStack contents:", "Out Of Memory",
              g_advice, static_cast<unsigned>(g_lastRequest), static_cast<unsigned>(g_lastRequest));
  volatile uint32_t marker = 0;
  const volatile uint32_t* stack = &marker;
  for (int i = 0; i < 80; ++i) text.AppendFormat("%c%08X", (i % 8 == 0) ? '\r' : ' ', static_cast<unsigned>(stack[i]));
  Fatal(text.c_str());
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

bool RunLowMemoryHandlers() {
  if (g_handlerRuns >= kMaxHandlerRuns) return false;
  ++g_handlerRuns;
  bool released = false;
  for (LowMemoryHandler* h : Handlers()) {
    try {
      if (h->ReleaseMemory()) released = true;
    } catch (...) {
    }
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
  throw std::bad_alloc();
}

}  // namespace lk
