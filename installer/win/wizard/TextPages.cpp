/*
 * Shows texts one modal page at a time and stops at the first page not left with Next. The
 * greeting has its own procedure with a fixed message, while ShowTextPages prepares each licence
 * or readme text as a wide string and passes its address to TextProcedure through the dialog
 * parameter. The preparation runs in a fixed order: conversion, macros, then line ends.
 */
#include "installer/win/wizard/TextPages.h"

#include "core/MarkedText.h"
#include "installer/MessageTable.h"
#include "installer/SetupConfig.h"
#include "core/win/Window.h"
#include "installer/win/wizard/Page.h"

namespace sea::win {

namespace {

constexpr int kMessageGreeting = 1;
constexpr int kMessageLicenceFirst = 63;
constexpr int kMessageReadmeFirst = 64;

lk::String AnsiWidened(const lk::String& text) { return lk::AnsiToWide(text.c_str(), text.Length()); }

INT_PTR CALLBACK GreetingProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      DecoratePage(page, kMessagePageHeader, kMessagePageSubtitle);
      // Overrides the caption set by DecoratePage, which is the sub-title in every style but the
      // banner one.
      lk::win::SetWindowTextMarked(page, Message(kMessagePageHeader));
      SetControlText(page, kIdPrompt, Message(kMessageGreeting));
      SetNextCancel(page);
      return TRUE;
    case WM_COMMAND: {
      const int command = PageCommand(page, wParam);
      if (command == kIdNext) ::EndDialog(page, IDOK);
      if (command == kIdCancel) ::EndDialog(page, IDCANCEL);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK TextProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (HandlePageMessage(page, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_INITDIALOG: {
      DecoratePage(page, kMessagePageHeader, kMessagePageSubtitle);
      // Points at the local string in ShowTextPages, which stays alive because RunPage is modal
      // and returns only after the page has closed.
      const lk::String* wide = reinterpret_cast<const lk::String*>(lParam);
      ::SetDlgItemTextW(page, kIdText, wide->WideW());
      SetNextCancel(page);
      // The reader starts at the top with nothing selected; Next has the focus.
      ::SendDlgItemMessageW(page, kIdText, EM_SETSEL, 0, 0);
      ::SetFocus(::GetDlgItem(page, kIdNext));
      return FALSE;
    }
    case WM_COMMAND: {
      const int command = PageCommand(page, wParam);
      if (command == kIdNext) ::EndDialog(page, IDOK);
      if (command == kIdCancel) ::EndDialog(page, IDCANCEL);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool ShowGreetingPage() { return RunPage(PageKind::kGreeting, GreetingProcedure, 0) == IDOK; }

bool ShowTextPages(PageKind kind) {
  const SetupConfig& config = GlobalSetupConfig();
  const bool licence = kind == PageKind::kLicence;
  std::vector<lk::String> texts;
  // The message must stay at index 0: the loop below converts that entry differently and replaces
  // macros only from index 1 on.
  texts.push_back(Message(licence ? kMessageLicenceFirst : kMessageReadmeFirst));
  for (const lk::String& text : licence ? config.LicenceTexts : config.ReadmeTexts) texts.push_back(text);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].IsEmpty()) continue;
    // Message 63 and 64 are ANSI or marked texts with their macros already
    // replaced; the configured texts are file contents.
    lk::String wide = i == 0 ? lk::MarkedToWide(texts[i]) : PageTextAsWide(texts[i], AnsiWidened);
    if (i > 0 && Messages().MacroSource() != nullptr) ReplaceMessageMacrosWide(wide, *Messages().MacroSource());
    wide = NormaliseWideLineEnds(wide);
    // Tested again because a text that was not empty before may be so after the conversion and the
    // macro replacement.
    if (wide.IsEmpty()) continue;
    // A cancelled page, or one that cannot be shown, ends the whole sequence, and the texts after
    // it are not displayed.
    if (RunPage(kind, TextProcedure, reinterpret_cast<LPARAM>(&wide)) != IDOK) return false;
  }
  return true;
}

}  // namespace sea::win
