/*
 * Lets the user pick the language and shows the choice at once. Opening the dialog preselects the
 * user's own language; each change of selection sets the current language of the message table,
 * then reloads the dialog's texts and repaints the installer window. Cancel leaves the table at
 * the last language selected.
 */
#include "installer/win/wizard/LanguageDialog.h"

#include "core/MarkedText.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/WizardRules.h"
#include "installer/win/EngineState.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessageWindowTitle = 0;
constexpr int kMessagePrompt = 82;

// The native name of the user's default language ("Deutsch (Deutschland)").
lk::String UserLanguageNativeName() {
  wchar_t name[128] = {};
  const int units = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNATIVELANGNAME, name, 128);
  // The count includes the terminating zero: 0 means failure and 1 an empty name. \"Deutsch\"
  // would give 8, of which 7 units are converted.
  if (units <= 1) return lk::String();
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(name), units - 1);
}

// The texts in the current language.
void SetTexts(HWND dialog) {
  EngineState& state = Engine();
  const SetupConfig& config = GlobalSetupConfig();
  if (!config.Flag(kFixedLanguageTitle)) state.FallbackTitle = Message(kMessageWindowTitle);
  SetControlText(dialog, kIdPrompt, Message(kMessagePrompt));
  SetNextCancel(dialog);
  DecoratePageWithTexts(dialog, Message(kMessagePageHeader), Message(kMessagePageSubtitle));
  ::InvalidateRect(dialog, nullptr, TRUE);
  // Erasing is requested because the title is drawn over the painted background; without it the
  // old title would show through.
  if (state.InstallerWindow != nullptr) ::InvalidateRect(state.InstallerWindow, nullptr, TRUE);
}

void TakeSelection(HWND dialog) {
  const LRESULT selected = ::SendDlgItemMessageW(dialog, kIdLanguages, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  // The position in the list serves as the language number. This holds as long as the list keeps
  // the order in which it was filled, so it must not be sorted.
  Messages().SetCurrentLanguage(static_cast<int32_t>(selected));
}

INT_PTR CALLBACK LanguageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(dialog, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG: {
      MessageTable& table = Messages();
      std::vector<lk::String> names;
      for (int32_t i = 0; i < table.LanguageCount(); ++i) {
        names.push_back(table.LanguageName(i));
        ::SendDlgItemMessageW(dialog, kIdLanguages, LB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(lk::MarkedToWide(table.LanguageName(i)).WideW()));
      }
      const int32_t chosen = PreselectedLanguage(names, UserLanguageNativeName());
      ::SendDlgItemMessageW(dialog, kIdLanguages, LB_SETCURSEL, chosen, 0);
      // The language must be set before SetTexts, which fetches its messages in the current
      // language.
      table.SetCurrentLanguage(chosen);
      SetTexts(dialog);
      DecoratePage(dialog, kMessagePageHeader, kMessagePageSubtitle);
      ::SetFocus(::GetDlgItem(dialog, kIdLanguages));
      // FALSE keeps the focus just given to the list; TRUE would let the dialog manager move it.
      return FALSE;
    }
    case WM_COMMAND: {
      // List notifications are handled before PageCommand, which looks only at the control number
      // and not at the kind of notification.
      if (LOWORD(wParam) == kIdLanguages) {
        if (HIWORD(wParam) == LBN_SELCHANGE) {
          TakeSelection(dialog);
          SetTexts(dialog);
        } else if (HIWORD(wParam) == LBN_DBLCLK) {
          TakeSelection(dialog);
          ::EndDialog(dialog, IDOK);
        }
        return TRUE;
      }
      const int command = PageCommand(dialog, wParam);
      if (command == kIdNext) {
        TakeSelection(dialog);
        ::EndDialog(dialog, IDOK);
      } else if (command == kIdCancel) {
        ::EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool RunLanguageDialog() { return RunPage(PageKind::kLanguage, LanguageProcedure, 0) == IDOK; }

}  // namespace sea::win
