// Reads and answers a message box on a real desktop, as a person would: a
// watcher thread waits for a visible dialog-class window of the calling
// thread, reads its caption, text, buttons and place, and presses a button.
// Tests of the library's and the installer's boxes share it, so the box
// functions run exactly as in the engine.
#pragma once

#include <map>
#include <string>

#include "core/win/WinApi.h"

namespace lk::test {

/// What the watcher saw of one box; texts are UTF-8.
struct SeenBox {
  bool found = false;
  std::string caption;
  std::string text;
  std::map<int, std::string> buttons;  // control id -> caption
  RECT rect = {};
};

namespace box_watcher {

struct Watch {
  DWORD threadId = 0;
  int press = IDOK;
  DWORD timeoutMs = 5000;
  SeenBox seen;
};

inline std::string WindowText(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  char narrow[1024] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, buffer, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

inline BOOL CALLBACK FindBox(HWND window, LPARAM result) {
  char className[16] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (lstrcmpA(className, "#32770") == 0 && ::IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

inline DWORD WINAPI WatchBox(void* parameter) {
  Watch& watch = *static_cast<Watch*>(parameter);
  HWND box = nullptr;
  for (DWORD waited = 0; box == nullptr && waited < watch.timeoutMs; waited += 20) {
    ::Sleep(20);
    ::EnumThreadWindows(watch.threadId, FindBox, reinterpret_cast<LPARAM>(&box));
  }
  if (box == nullptr) return 0;
  // Give an activation hook time to finish its edits.
  ::Sleep(200);
  watch.seen.found = true;
  watch.seen.caption = WindowText(box);
  watch.seen.text = WindowText(::GetDlgItem(box, 0xFFFF));
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO, IDRETRY}) {
    if (HWND button = ::GetDlgItem(box, id)) watch.seen.buttons[id] = WindowText(button);
  }
  ::GetWindowRect(box, &watch.seen.rect);
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(watch.press, BN_CLICKED), 0);
  return 0;
}

}  // namespace box_watcher

/// Runs `show` on this thread while the watcher reads the box and presses
/// `press`; returns what the watcher saw (found is false when no box came
/// within `timeoutMs`).
template <typename Show>
SeenBox WithWatcher(int press, Show show, DWORD timeoutMs = 5000) {
  box_watcher::Watch watch;
  watch.threadId = ::GetCurrentThreadId();
  watch.press = press;
  watch.timeoutMs = timeoutMs;
  HANDLE thread = ::CreateThread(nullptr, 0, box_watcher::WatchBox, &watch, 0, nullptr);
  show();
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return watch.seen;
}

}  // namespace lk::test
