/*
 * Shows the installer's modal boxes with captions, images and a position of their own. ShowBox
 * sets a hook on its own thread, and Windows calls BoxHook when the box is about to be activated.
 * The hook then changes the finished box in place, and MessageBoxW goes on to wait for the user.
 * The error, question and cancel functions differ in what they decide beforehand, and pass their
 * texts on to ShowBox. The hook handle and the owner window are globals without a lock, so boxes
 * must stay on one thread.
 */
#include "installer/win/MessageBoxes.h"

#include <cstdarg>
#include <utility>

#include "core/Fatal.h"
#include "core/MarkedText.h"
#include "installer/DeploymentExit.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/EngineState.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {
namespace {

struct ButtonCaption {
  int control;
  int message;
};

// IDOK has no entry, so an OK button keeps the caption the system gave it.
constexpr ButtonCaption kButtonCaptions[] = {
    {IDYES, kMessageYesButton},
    {IDNO, kMessageNoButton},
    {IDCANCEL, kMessageCancelButton},
    {IDRETRY, kMessageRetryButton},
};

// The small images of the box buttons: OK and Yes 4, No and Cancel 5,
// Retry 7.
struct ButtonImage {
  int control;
  int bitmap;
};

constexpr ButtonImage kBoxButtonImages[] = {
    {IDOK, 4}, {IDYES, 4}, {IDNO, 5}, {IDCANCEL, 5}, {IDRETRY, 7},
};

// The hook of the box being shown; only the main thread shows boxes.
HHOOK g_boxHook = nullptr;
// Carries the owner from ShowBox to the hook, since a hook procedure takes no caller data.
HWND g_boxOwner = nullptr;

// Runs twice for a box that appeared: in the hook, then again in ShowBox, where the cleared handle
// makes it do nothing.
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
  // A missing, hidden or minimised owner gives no useful rectangle, so the box is centred on the
  // desktop's work area instead.
  if (owner == nullptr || !::IsWindowVisible(owner) || ::IsIconic(owner) || !::GetWindowRect(owner, &area)) {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int width = boxRect.right - boxRect.left;
  const int height = boxRect.bottom - boxRect.top;
  // With an area from 0 to 1920 and a box 400 wide, x is 0 + (1920 - 0 - 400) / 2 = 760.
  const int x = area.left + (area.right - area.left - width) / 2;
  const int y = area.top + (area.bottom - area.top - height) / 2;
  ::SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetButtonCaptions(HWND box) {
  for (const ButtonCaption& button : kButtonCaptions) {
    // Null for a button this type of box doesn't have, so one table serves all box types.
    HWND control = ::GetDlgItem(box, button.control);
    const lk::String& caption = Message(button.message);
    // Before the table is loaded the system's own captions stay.
    if (control == nullptr || caption.IsEmpty()) continue;
    ::SetWindowTextW(control, lk::MarkedToWide(caption).WideW());
  }
}

// Gives every button its image and a leading space, and widens the buttons
// (and the box) so image and caption sit side by side.
void SetButtonImages(HWND box) {
  struct Placed {
    HWND button;
    RECT place;
  };
  // One slot for each entry of kBoxButtonImages; a longer table needs a larger array, as the loop
  // doesn't check the bound.
  Placed buttons[5];
  int count = 0;
  int extra = 0;
  for (const ButtonImage& entry : kBoxButtonImages) {
    HWND button = ::GetDlgItem(box, entry.control);
    if (button == nullptr || !::IsWindowVisible(button)) continue;
    const int width = SetButtonImage(box, button, entry.bitmap);
    // A button without an image keeps its caption and place, and isn't counted in the growth of
    // the box.
    if (width <= 0) continue;
    // The space sits at index 0 and the old caption is read in behind it, with 127 characters left
    // for text and terminator.
    wchar_t caption[128] = {L' '};
    ::GetWindowTextW(button, caption + 1, 127);
    ::SetWindowTextW(button, caption);
    extra = width + 6;
    // Screen coordinates are turned into the box's client coordinates, which SetWindowPos expects
    // for a child window.
    RECT place;
    ::GetWindowRect(button, &place);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
    buttons[count++] = Placed{button, place};
  }
  if (count == 0) return;
  // Left to right, each button moves by the growth of those before it.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && buttons[j].place.left < buttons[j - 1].place.left; --j) std::swap(buttons[j], buttons[j - 1]);
  // After the sort, i is the number of widened buttons to the left. With extra 22 and buttons at
  // 10, 100 and 190, the new places are 10, 122 and 234, and the box grows by 3 * 22 = 66.
  for (int i = 0; i < count; ++i) {
    const RECT& r = buttons[i].place;
    ::SetWindowPos(buttons[i].button, nullptr, r.left + i * extra, r.top, r.right - r.left + extra, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame;
  ::GetWindowRect(box, &frame);
  ::SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left + count * extra, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
  // Copied first, because Unhook clears the global before CallNextHookEx is reached.
  const HHOOK hook = g_boxHook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char className[16] = {};
    ::GetClassNameA(box, className, sizeof className);
    // The dialog class of message boxes; other windows pass untouched.
    if (lstrcmpA(className, "#32770") == 0) {
      // Removed before the box is touched, so that a later activation can't add a second space and
      // widen the buttons again.
      Unhook();
      // The order matters: the image step reads back the captions set here, and centring needs the
      // box's final width.
      SetButtonCaptions(box);
      if (GlobalSetupConfig().Flag2(sea::kButtonImages)) SetButtonImages(box);
      CentreOnOwner(box, g_boxOwner);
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
  // A hook still waiting for its box is left in place with its owner. If no hook can be set, the
  // box still appears, with the system's captions.
  if (g_boxHook == nullptr) {
    g_boxOwner = owner;
    g_boxHook = ::SetWindowsHookExA(WH_CBT, BoxHook, nullptr, ::GetCurrentThreadId());
  }
  // Named locals keep both wide texts alive until MessageBoxW returns.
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

// Paths and other foreign text belong in a %s argument, since a percent sign in the format itself
// is read as a conversion.
void ErrorBoxF(const char* format, ...) {
  lk::String text;
  va_list args;
  va_start(args, format);
  text.AppendFormatV(format, args);
  va_end(args);
  ErrorBox(text);
}

// MessageBoxW returns 0 when it fails, so a box that never appeared counts as No.
bool AskYesNo(const lk::String& text, const char* caption) {
  return ShowBox(text.c_str(), caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// Closing the box or pressing Escape gives IDCANCEL, and so false.
bool AskOkCancel(const lk::String& text, const char* caption) {
  return ShowBox(text.c_str(), caption, MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
}

void CancelInstallation() {
  // Recorded ahead of the mode test, so the outcome is set in automatic mode as well, and before
  // ExitInstaller, which doesn't return.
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
