/*
 * Keeps a single modeless progress dialog whose handle lives in Engine().ProgressWindow.
 * CreateProgressDialog sets that handle, the two Show functions write to the dialog while it is
 * not null, and DestroyProgressDialog clears it so that a new dialog can be created. Being
 * modeless, the dialog has no message loop of its own: the thread that created it must pump
 * messages for Cancel and the posted bar positions to take effect.
 */
#include "installer/win/wizard/ProgressDialog.h"

#include "core/win/Window.h"
#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/EngineState.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/wizard/Page.h"
#include "installer/win/wizard/PageTemplate.h"

namespace sea::win {

namespace {

constexpr int kMessageCancelQuestion = 28;
constexpr int kMessageInstallPrompt = 39;
constexpr int kMessageInstallSubtitle = 54;
constexpr int kMessageUninstallHeader = 55;
constexpr int kMessageUninstallPrompt = 71;

bool g_uninstalling = false;

void AskToCancel() {
  if (!AskYesNo(Message(kMessageCancelQuestion), Message(kMessageConfirmCaption).c_str())) return;
  CancelInstallation();
}

INT_PTR CALLBACK ProgressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(dialog, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (PageCommand(dialog, wParam) == kIdCancel) AskToCancel();
      return TRUE;
    case WM_QUERYENDSESSION:
      // No log-off or shutdown in the middle of an installation.
      ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, FALSE);
      // TRUE only says that the message was handled; the answer Windows reads is the FALSE stored
      // in DWLP_MSGRESULT.
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CreateProgressDialog(bool uninstalling) {
  const SetupConfig& config = GlobalSetupConfig();
  EngineState& state = Engine();
  // A call while a dialog is already recorded changes nothing, not even its texts.
  if (!config.Flag(kProgressDialog) || state.ProgressWindow != nullptr) return;
  g_uninstalling = uninstalling;
  const int32_t variant = PageVariant(PageKind::kProgress, config.Pages);
  const DLGTEMPLATE* page = LoadPageTemplate(state.Instance, PageKind::kProgress, variant);
  HWND dialog = page != nullptr
                    ? ::CreateDialogIndirectParamA(state.Instance, page, state.InstallerWindow, ProgressProcedure, 0)
                    : ::CreateDialogParamA(state.Instance, PageTemplateName(PageKind::kProgress, variant),
                                           state.InstallerWindow, ProgressProcedure, 0);
  // After a failure ProgressWindow stays null, so the later progress calls do nothing and the work
  // goes on without a dialog.
  if (dialog == nullptr) return;
  state.ProgressWindow = dialog;
  ::SendDlgItemMessageW(dialog, kIdProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  if (uninstalling) {
    DecoratePage(dialog, kMessageUninstallHeader, kMessageUninstallHeader);
  } else {
    DecoratePage(dialog, kMessagePageHeader, kMessageInstallSubtitle);
  }
  SetControlText(dialog, kIdPrompt, Message(uninstalling ? kMessageUninstallPrompt : kMessageInstallPrompt));
  SetButtonText(dialog, kIdCancel, Message(kMessagePageCancelButton), 5);
  const uint32_t position = config.ProgressPosition;
  // Runs after DecoratePage because that centres the dialog; position 0 keeps the centring.
  if (position != 0) lk::win::PlaceWindow(dialog, position, config.Flag(kMaximisedWindow) ? 1 : 0);
  if (uninstalling || config.Flag(kNoCancelButton)) ::EnableWindow(::GetDlgItem(dialog, kIdCancel), FALSE);
  ::ShowWindow(dialog, SW_SHOW);
  ::UpdateWindow(dialog);
}

void DestroyProgressDialog() {
  EngineState& state = Engine();
  if (state.ProgressWindow == nullptr) return;
  // The handle may outlive its window, since Windows destroys owned windows together with their
  // owner.
  if (::IsWindow(state.ProgressWindow)) ::DestroyWindow(state.ProgressWindow);
  state.ProgressWindow = nullptr;
}

void ShowProgressDetail(const lk::String& text) {
  HWND dialog = Engine().ProgressWindow;
  if (dialog != nullptr) SetControlText(dialog, kIdDetail, text);
}

void ShowProgressPercent(int percent) {
  HWND dialog = Engine().ProgressWindow;
  // Posted, not sent, so the caller does not wait for the bar to redraw. The range set at creation
  // is 0 to 100.
  if (dialog != nullptr) ::PostMessageW(::GetDlgItem(dialog, kIdProgressBar), PBM_SETPOS, percent, 0);
}

}  // namespace sea::win
