/*
 * Asks for a password in a modal page and reports whether it was accepted. RunPasswordPage hands
 * PasswordProcedure to RunPage and gets IDOK back only after a matching entry; Cancel and a page
 * that cannot be shown (-1) both become false. Each Next reads the field as UTF-8 and compares it
 * with the configured record, then either ends the dialog or leaves it open for another try.
 */
#include "installer/win/wizard/PasswordPage.h"

#include <string>

#include "core/MarkedText.h"
#include "installer/MessageTable.h"
#include "installer/PasswordHash.h"
#include "installer/SetupConfig.h"
#include "installer/win/MessageBoxes.h"
#include "core/win/Window.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessageCaption = 75;
constexpr int kMessagePrompt = 76;
constexpr int kMessageWrongPassword = 102;
constexpr int kMaxPasswordCharacters = 64;
constexpr DWORD kWrongPasswordWaitMs = 500;

// The entry as UTF-8, the form the builder hashed.
std::string EntryAsUtf8(HWND page) {
  wchar_t entry[kMaxPasswordCharacters + 2] = {};
  // The count passed here includes the terminating null, so 65 lets through the full 64 characters
  // that EM_LIMITTEXT allows in the field.
  const int units = ::GetDlgItemTextW(page, kIdPassword, entry, kMaxPasswordCharacters + 1);
  const lk::String utf8 = lk::WideToUtf8(reinterpret_cast<const uint16_t*>(entry), units);
  // The entry leaves memory as soon as it has been converted.
  ::SecureZeroMemory(entry, sizeof entry);
  return std::string(utf8.c_str(), static_cast<size_t>(utf8.Length()));
}

INT_PTR CALLBACK PasswordProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      lk::win::SetWindowTextMarked(page, Message(kMessageCaption));
      SetControlText(page, kIdPrompt, Message(kMessagePrompt));
      ::SendDlgItemMessageW(page, kIdPassword, EM_LIMITTEXT, kMaxPasswordCharacters, 0);
      SetButtonText(page, kIdNext, lk::String("OK"), 4);
      SetButtonText(page, kIdCancel, Message(kMessagePageCancelButton), 5);
      DecoratePage(page, kMessageCaption, kMessageCaption);
      ::SetFocus(::GetDlgItem(page, kIdPassword));
      // FALSE keeps the focus just given to the password field; TRUE would let the dialog manager
      // set it to its own default control.
      return FALSE;
    case WM_COMMAND: {
      const int command = PageCommand(page, wParam);
      if (command == kIdNext) {
        std::string entry = EntryAsUtf8(page);
        const bool matches = PasswordMatches(entry, std::string(GlobalSetupConfig().Password.c_str()));
        entry.assign(entry.size(), '\0');
        if (matches) {
          ::EndDialog(page, IDOK);
        } else {
          ::Sleep(kWrongPasswordWaitMs);
          ShowBox(Message(kMessageWrongPassword).c_str(), ErrorCaption().c_str(), MB_ICONERROR | MB_OK, page);
          ::SetDlgItemTextW(page, kIdPassword, L"");
          ::SetFocus(::GetDlgItem(page, kIdPassword));
        }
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

bool RunPasswordPage() { return RunPage(PageKind::kPassword, PasswordProcedure, 0) == IDOK; }

}  // namespace sea::win
