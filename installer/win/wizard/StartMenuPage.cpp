/*
 * Lets the user type or browse for the Start-menu folder and keeps the choice in the global
 * configuration. StartMenuProcedure fills the field from ProductStartMenu and rechecks the entry
 * on every change notification to enable or disable Next. Only Next writes the field back, so
 * cancelling leaves the configured folder as it was.
 */
#include "installer/win/wizard/StartMenuPage.h"

#include "core/win/Window.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessagePrompt = 88;
constexpr int kMessageSubtitle = 89;
constexpr int kMessageInstallButton = 90;
constexpr int kMaxFolderCharacters = 259;

void UpdateNext(HWND page) {
  ::EnableWindow(::GetDlgItem(page, kIdNext), StartMenuFolderAllowed(ControlText(page, kIdFolder)) ? TRUE : FALSE);
}

INT_PTR CALLBACK StartMenuProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  SetupConfig& config = GlobalSetupConfig();
  switch (message) {
    case WM_INITDIALOG: {
      DecoratePage(page, kMessagePageHeader, kMessageSubtitle);
      SetControlText(page, kIdPrompt, Message(kMessagePrompt));
      ::SendDlgItemMessageW(page, kIdFolder, EM_LIMITTEXT, kMaxFolderCharacters, 0);
      SetControlText(page, kIdFolder, config.ProductStartMenu);
      SetButtonText(page, kIdBrowse, Message(kMessageBrowseButton), 6);
      SetNextCancel(page, kMessageInstallButton);
      UpdateNext(page);
      HWND edit = ::GetDlgItem(page, kIdFolder);
      ::SetFocus(edit);
      ::SendMessageW(edit, EM_SETSEL, 0, -1);
      // FALSE keeps the focus on the folder field, whose whole text is selected so that typing
      // replaces it.
      return FALSE;
    }
    case WM_COMMAND: {
      // Change notifications arrive as WM_COMMAND too, so they are dealt with before the message
      // is read as a button press.
      if (LOWORD(wParam) == kIdFolder && HIWORD(wParam) == EN_CHANGE) {
        UpdateNext(page);
        return TRUE;
      }
      const int command = PageCommand(page, wParam);
      if (command == kIdBrowse) {
        // ShortcutMode 1 browses from the common programs folder, any other value from the user's
        // own.
        const uint32_t root = config.ShortcutMode == 1 ? lk::win::kBrowseCommonPrograms : lk::win::kBrowseUserPrograms;
        lk::String chosen;
        if (lk::win::BrowseForFolder(page, Message(kMessagePrompt), root | lk::win::kBrowseRelative,
                                     ControlText(page, kIdFolder), chosen))
          SetControlText(page, kIdFolder, chosen);
      } else if (command == kIdNext) {
        config.ProductStartMenu = ControlText(page, kIdFolder);
        ::EndDialog(page, IDOK);
      } else if (command == kIdCancel) {
        ::EndDialog(page, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void RunStartMenuPage() {
  // Anything but IDOK cancels the installation, including the -1 of a page that could not be
  // shown.
  if (RunPage(PageKind::kStartMenu, StartMenuProcedure, 0) != IDOK) CancelInstallation();
}

}  // namespace sea::win
