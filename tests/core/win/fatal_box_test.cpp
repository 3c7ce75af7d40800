// The library's fatal boxes on a real desktop: a watcher thread finds the
// box of this thread, reads it and presses OK.
#include "core/win/FatalBox.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Fatal.h"
#include "core/win/WinApi.h"

namespace lk::win {
namespace {

struct Watch {
  DWORD threadId = 0;
  bool found = false;
  std::wstring caption;
  std::wstring text;
};

std::wstring WindowText(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return buffer;
}

BOOL CALLBACK FindBox(HWND window, LPARAM result) {
  char className[16] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (lstrcmpA(className, "#32770") == 0 && ::IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI WatchBox(void* parameter) {
  Watch& watch = *static_cast<Watch*>(parameter);
  HWND box = nullptr;
  for (int i = 0; box == nullptr && i < 250; ++i) {
    ::Sleep(20);
    ::EnumThreadWindows(watch.threadId, FindBox, reinterpret_cast<LPARAM>(&box));
  }
  if (box == nullptr) return 0;
  watch.found = true;
  watch.caption = WindowText(box);
  watch.text = WindowText(::GetDlgItem(box, 0xFFFF));
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

template <typename Show>
Watch WithWatcher(Show show) {
  Watch watch;
  watch.threadId = ::GetCurrentThreadId();
  HANDLE thread = ::CreateThread(nullptr, 0, WatchBox, &watch, 0, nullptr);
  show();
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return watch;
}

TEST(FatalBoxWin, NarrowAndWideCaptions) {
  SetApplicationTitle("Brisolt Test");
  struct Case {
    const char* name;
    bool wide;
    const wchar_t* caption;
  } cases[] = {
      {"narrow", false, L"FATAL ERROR - Brisolt Test"},
      {"wide", true, L"FATAL ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watch seen = WithWatcher([&] {
      if (c.wide)
        ShowFatalBoxWide(L"Something impossible");
      else
        ShowFatalBox("Something impossible");
    });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.text, L"Something impossible");
  }
  SetApplicationTitle(nullptr);
}

}  // namespace
}  // namespace lk::win
