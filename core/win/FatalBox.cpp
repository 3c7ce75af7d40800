#include "core/win/FatalBox.h"

#include <cstdio>

#include "core/Fatal.h"
#include "core/TextFormat.h"
#include "core/win/WinApi.h"

namespace lk::win {

namespace {

// Task-modal, so that the box blocks every window of the thread whatever
// state it is in; top-most, so that a full-screen window cannot hide it.
constexpr UINT kFatalBoxStyle = MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL;

}  // namespace

void ShowFatalBox(const char* text) {
  // The caption is made in fixed storage: the fatal path may be the one of
  // exhausted memory.
  static char caption[512];
  FormatText(caption, sizeof caption, "FATAL ERROR - %s", ApplicationTitle());
  ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
  ::MessageBoxA(nullptr, text ? text : "", caption, kFatalBoxStyle);
}

void ShowFatalBoxWide(const wchar_t* text) {
  ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
  ::MessageBoxW(nullptr, text ? text : L"", L"FATAL ERROR", kFatalBoxStyle);
}

}  // namespace lk::win
