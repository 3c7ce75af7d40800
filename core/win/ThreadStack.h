// The calling thread's own stack: its unused part handed back to the system.
//
// Wine clears almost a megabyte of every new thread's stack before the
// thread's first instruction (Windows hands out zeroed stack pages, and some
// programs read them), so each thread starts with about 960 KB of resident
// memory it has never used: the main thread and every worker alike. Reset
// pages stay committed and come back, zeroed, when the stack grows into them.
#pragma once

namespace lk::win {

/// Marks the pages of the calling thread's stack below the current frame
/// (less a small margin) as no longer needed, so the system may drop them.
/// Harmless where the stack below the frame is not committed (Windows
/// commits a stack only as it grows). Returns the bytes handed back.
unsigned long ReleaseUnusedStack();

}  // namespace lk::win
