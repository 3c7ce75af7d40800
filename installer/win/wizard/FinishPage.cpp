/*
 * Closes a successful installation by letting the user choose the final actions. ShowFinishPage
 * shows a plain message box when there is nothing to choose, and otherwise runs a page whose boxes
 * are filled from the configuration. On OK the procedure copies the boxes into the shared
 * FinalActionSwitches; nothing is started here, the switches only record the choice.
 */
#include "installer/win/wizard/FinishPage.h"

#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/InstallSequence.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessageCompleted = 42;
constexpr int kMessageCompletedCaption = 43;
constexpr int kMessageOkButton = 95;

struct FinishBox {
  int Control;
  int Message;
  bool Shown;
  bool Checked;
};

// The boxes in their order on the page.
void FinishBoxes(const SetupConfig& config, FinishBox (&boxes)[4]) {
  // Each row ties a control to its message number, the condition for offering it and its initial
  // state. The log box starts unchecked, whatever the configuration says.
  boxes[0] = {kIdRunProgram, 84, !config.RunAfterInstall.IsEmpty(), config.Flag2(kCheckRunProgram)};
  boxes[1] = {kIdOpenFile, 83, !config.OpenAfterInstall.IsEmpty(), config.Flag2(kCheckOpenFile)};
  boxes[2] = {kIdOpenSecondFile, 87, !config.OpenAfterInstall2.IsEmpty(), config.Flag2(kCheckOpenSecondFile)};
  boxes[3] = {kIdShowLog, 85, config.Flag(kOfferShowLog), false};
}

void PlaceBoxes(HWND page) {
  const SetupConfig& config = GlobalSetupConfig();
  FinishBox boxes[4];
  FinishBoxes(config, boxes);
  int visible = 0;
  // The number of visible boxes must be known before the first one is placed, because
  // FinishCheckBoxPlace takes the total as well as the index.
  for (const FinishBox& box : boxes) visible += box.Shown ? 1 : 0;
  const int32_t variant = PageVariant(PageKind::kFinish, config.Pages);
  int index = 0;
  for (const FinishBox& box : boxes) {
    HWND control = ::GetDlgItem(page, box.Control);
    if (control == nullptr) continue;
    // A hidden box is also unchecked, so that OK reads it as an action not wanted.
    if (!box.Shown) {
      ::ShowWindow(control, SW_HIDE);
      ::SendMessageW(control, BM_SETCHECK, BST_UNCHECKED, 0);
      continue;
    }
    // The index advances only for placed boxes, which leaves no gaps. If only the run and log
    // boxes are shown, visible is 2 and they get the indexes 0 and 1. The place is in dialog
    // units, which MapDialogRect turns into pixels.
    const CheckBoxPlace place = FinishCheckBoxPlace(variant, visible, index++);
    RECT r{place.Left, place.Top, place.Left + place.Width, place.Top + place.Height};
    ::MapDialogRect(page, &r);
    ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    SetControlText(page, box.Control, Message(box.Message));
    ::SendMessageW(control, BM_SETCHECK, box.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
    ::ShowWindow(control, SW_SHOW);
  }
}

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }

INT_PTR CALLBACK FinishProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      DecoratePage(page, kMessagePageHeader, kMessageCompletedCaption);
      SetControlText(page, kIdPrompt, Message(kMessageCompleted));
      SetButtonText(page, kIdNext, Message(kMessageOkButton), 4);
      PlaceBoxes(page);
      return TRUE;
    case WM_COMMAND: {
      const int command = PageCommand(page, wParam);
      FinalActions& actions = FinalActionSwitches();
      if (command == kIdNext) {
        actions.OpenFile = Checked(page, kIdOpenFile);
        actions.RunProgram = Checked(page, kIdRunProgram);
        actions.ShowLog = Checked(page, kIdShowLog);
        actions.OpenSecondFile = Checked(page, kIdOpenSecondFile);
        ::EndDialog(page, IDOK);
      } else if (command == kIdCancel) {
        // Cancel clears all switches, even for boxes the user left checked.
        actions = FinalActions();
        ::EndDialog(page, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void ShowFinishPage() {
  const SetupConfig& config = GlobalSetupConfig();
  const bool anyAction =
      !config.OpenAfterInstall.IsEmpty() || !config.RunAfterInstall.IsEmpty() || !config.OpenAfterInstall2.IsEmpty();
  // A required restart leads to the plain box even when actions are configured. This path returns
  // without touching the switches.
  if ((!anyAction && !config.Flag(kOfferShowLog)) || config.Flag(kRebootRequired)) {
    ShowBox(Message(kMessageCompleted).c_str(), Message(kMessageCompletedCaption).c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  FinalActionSwitches() = FinalActions();
  RunPage(PageKind::kFinish, FinishProcedure, 0);
}

}  // namespace sea::win
