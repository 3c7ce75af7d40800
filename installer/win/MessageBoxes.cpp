#include "installer/win/MessageBoxes.h"

#include <cstdarg>

#include "core/Fatal.h"
#include "core/MarkedText.h"
#include "installer/DeploymentExit.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/EngineState.h"
#include "installer/win/ExitInstaller.h"

namespace sea::win {
namespace {

struct ButtonCaption {
  int control;
  int message;
};

constexpr ButtonCaption kButtonCaptions[] = {
    {IDYES, kMessageYesButton},
    {IDNO, kMessageNoButton},
    {IDCANCEL, kMessageCancelButton},
    {IDRETRY, kMessageRetryButton},
};

// The hook of the box being shown; only the main thread shows boxes.
HHOOK g_boxHook = nullptr;
HWND g_boxOwner = nullptr;

void Unhook() {
  if (g_boxHook != nullptr) {
    ::UnhookWindowsHookEx(g_boxHook);
    g_boxHook = nullptr;
  }
}

void CentreOnOwner(HWND box, HWND owner) {
  RECT boxRect;
  if (!::GetWindowRect(box, &boxRect)) return;
  RECT area;
  if (owner == nullptr || !::IsWindowVisible(owner) || ::IsIconic(owner) || !::GetWindowRect(owner, &area)) {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int width = boxRect.right - boxRect.left;
  const int height = boxRect.bottom - boxRect.top;
  const int x = area.left + (area.right - area.left - width) / 2;
  const int y = area.top + (area.bottom - area.top - height) / 2;
  ::SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetButtonCaptions(HWND box) {
  for (const ButtonCaption& button : kButtonCaptions) {
    HWND control = ::GetDlgItem(box, button.control);
    const lk::String& caption = Message(button.message);
    // Before the table is loaded the system's own captions stay.
    if (control == nullptr || caption.IsEmpty()) continue;
    ::SetWindowTextW(control, lk::MarkedToWide(caption).WideW());
  }
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = g_boxHook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char className[16] = {};
    ::GetClassNameA(box, className, sizeof className);
    // The dialog class of message boxes; other windows pass untouched.
    if (lstrcmpA(className, "#32770") == 0) {
      Unhook();
      CentreOnOwner(box, g_boxOwner);
      SetButtonCaptions(box);
    }
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

bool ErrorBoxesAllowed() {
  const SetupConfig& config = GlobalSetupConfig();
  return !config.AutomaticMode || config.Flag(kErrorBoxesInAutomaticMode);
}

}  // namespace

int ShowBox(const char* text, const char* caption, UINT type, HWND owner) {
  // A caption message that is missing from the table counts as no caption.
  if (caption == nullptr || *caption == '\0') caption = lk::ApplicationTitle();
  if (owner == nullptr) owner = BoxOwner();
  ::SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  if (g_boxHook == nullptr) {
    g_boxOwner = owner;
    g_boxHook = ::SetWindowsHookExA(WH_CBT, BoxHook, nullptr, ::GetCurrentThreadId());
  }
  const lk::String wideText = lk::MarkedToWide(lk::String(text != nullptr ? text : ""));
  const lk::String wideCaption = lk::MarkedToWide(lk::String(caption));
  const int pressed = ::MessageBoxW(owner, wideText.WideW(), wideCaption.WideW(), type);
  // A box that failed to appear never activated the hook.
  Unhook();
  return pressed;
}

lk::String ErrorCaption() {
  const lk::String& caption = Message(kMessageErrorCaption);
  return caption.IsEmpty() ? lk::String(kFallbackErrorCaption) : caption;
}

void ErrorBox(const lk::String& text) {
  if (text.IsEmpty() || !ErrorBoxesAllowed()) return;
  ShowBox(text.c_str(), ErrorCaption().c_str(), MB_ICONERROR | MB_OK);
}

void ErrorBoxF(const char* format, ...) {
  lk::String text;
  va_list args;
  va_start(args, format);
  text.AppendFormatV(format, args);
  va_end(args);
  ErrorBox(text);
}

bool AskYesNo(const lk::String& text, const char* caption) {
  return ShowBox(text.c_str(), caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

bool AskOkCancel(const lk::String& text, const char* caption) {
  return ShowBox(text.c_str(), caption, MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
}

void CancelInstallation() {
  CurrentRunOutcome() = RunOutcome::kCancelled;
  const SetupConfig& config = GlobalSetupConfig();
  if (!config.AutomaticMode) {
    const bool uninstalling = config.UninstallMode;
    const lk::String text = Message(uninstalling ? kMessageUninstallCancelText : kMessageInstallCancelText);
    const lk::String caption = Message(uninstalling ? kMessageUninstallCancelCaption : kMessageInstallCancelCaption);
    ShowBox(text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
  }
  ExitInstaller(1);
}

}  // namespace sea::win
