// The engine's global operator new and delete.
//
// They do what the runtime's versions do - call the new-handler until the
// request succeeds - except at the very end: where no new-handler is set the
// runtime throws std::bad_alloc, which needs the whole exception runtime and
// the unwinder in the executable, and which nothing in the engine would
// catch. Here that case ends in the library's fatal exit. Once start-up has
// installed the library's new-handler that case cannot occur: the handler
// frees memory or ends the process with its out-of-memory report.
//
// Linked into brisolt-engine.exe and installer_win_tests only.
#include <cstdlib>
#include <new>

#include "core/Fatal.h"

namespace {

void* Allocate(std::size_t size, bool nullOnFailure) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (nullOnFailure) return nullptr;
      lk::InternalFatal(lk::kModuleCore, __LINE__);
    }
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
