/*
 * Runs the modal crash dialog and hands back the user's choice. ShowCrashDialog keeps the state on
 * its own stack and passes its address through DialogBoxParamA; DialogProc stores that address in
 * DWLP_USER at WM_INITDIALOG and reads it back for later messages. The result is filled only on
 * the way out through "Inform Us", so other ways of closing leave its defaults.
 * CopyTextToClipboard uses no dialog state and also works on its own.
 */
#include "installer/win/crash/CrashDialog.h"

#include "core/win/WinApi.h"
#include "installer/win/crash/ExceptionDlgIds.h"

namespace sea::win {
namespace {

constexpr char kApology[] =
    "We apologize for the inconvenience, but the program has performed an illegal operation and must close.";

// Borrowed pointers only: they stay valid because DialogBoxParamA does not return to
// ShowCrashDialog before the dialog has ended.
struct DialogState {
  const lk::String* Report;
  const lk::String* Maker;
  bool CanInform;
  CrashDialogResult* Result;
};

lk::String ControlText(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  const int length = ::GetWindowTextLengthA(control);
  lk::String text;
  if (length <= 0) return text;
  char* buffer = text.SetLength(length);
  // The size passed counts the terminating zero: for a text of 5 characters the call gets 6 and
  // returns 5.
  const int got = ::GetWindowTextA(control, buffer, length + 1);
  // The length asked for earlier may be larger than the text really copied, so the string is cut
  // to what arrived; a failed read gives an empty text.
  text.SetLength(got > 0 ? got : 0);
  return text;
}

void Prepare(HWND dialog, const DialogState& state) {
  lk::String message(kApology);
  if (state.CanInform) {
    // The maker's name is inserted as it is: it is never a format.
    message.Append("  Please report this problem to ");
    message.Append(*state.Maker);
    message.Append(" by clicking the \"Inform Us\" button below.");
  }
  ::SetDlgItemTextA(dialog, IDC_CRASH_MESSAGE, message.c_str());
  ::SetDlgItemTextA(dialog, IDC_CRASH_REPORT, state.Report->c_str());
  // Hiding alone would leave "Inform Us" as the button that Enter presses, so it is disabled too
  // and the default moves to "Copy Report".
  if (!state.CanInform) {
    for (int id : {IDC_CRASH_INFORM, IDC_CRASH_EMAIL, IDC_CRASH_EMAIL_LABEL, IDC_CRASH_COMMENTS,
                   IDC_CRASH_COMMENTS_LABEL})
      ::ShowWindow(::GetDlgItem(dialog, id), SW_HIDE);
    ::EnableWindow(::GetDlgItem(dialog, IDC_CRASH_INFORM), FALSE);
    ::SendMessageA(dialog, DM_SETDEFID, IDC_CRASH_COPY, 0);
  }
  // The report starts at its top, unselected; typing goes to the e-mail field.
  ::SendDlgItemMessageA(dialog, IDC_CRASH_REPORT, EM_SETSEL, 0, 0);
  ::SetFocus(::GetDlgItem(dialog, state.CanInform ? IDC_CRASH_EMAIL : IDC_CRASH_COPY));
  ::SetForegroundWindow(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, and some messages arrive before that one, so only the
  // command cases use it.
  DialogState* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      Prepare(dialog, *reinterpret_cast<DialogState*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CRASH_COPY:
          CopyTextToClipboard(*state->Report);
          return TRUE;
        case IDC_CRASH_INFORM:
          // A hidden button can still be sent its command; it does nothing then.
          if (!state->CanInform) return TRUE;
          state->Result->Inform = true;
          state->Result->Email = ControlText(dialog, IDC_CRASH_EMAIL);
          state->Result->Comments = ControlText(dialog, IDC_CRASH_COMMENTS);
          ::EndDialog(dialog, IDC_CRASH_INFORM);
          return TRUE;
        case IDC_CRASH_EXIT:
        // The dialog manager sends IDCANCEL when the user presses Esc.
        case IDCANCEL:
          ::EndDialog(dialog, IDC_CRASH_EXIT);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      ::EndDialog(dialog, IDC_CRASH_EXIT);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

CrashDialogResult ShowCrashDialog(const lk::String& report, const lk::String& maker, bool canInform) {
  // Stays at its defaults when the dialog cannot be created, which the caller sees as "not
  // informed".
  CrashDialogResult result;
  DialogState state{&report, &maker, canInform, &result};
  ::DialogBoxParamA(::GetModuleHandleA(nullptr), "ExceptionDlg", nullptr, DialogProc,
                    reinterpret_cast<LPARAM>(&state));
  return result;
}

bool CopyTextToClipboard(const lk::String& text) {
  if (!::OpenClipboard(nullptr)) return false;
  bool done = false;
  if (::EmptyClipboard()) {
    // CF_TEXT needs the terminating zero, so a text of 10 characters takes 11 bytes.
    // SetClipboardData requires a movable block.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.Length()) + 1);
    if (block != nullptr) {
      char* bytes = static_cast<char*>(::GlobalLock(block));
      ::memcpy(bytes, text.c_str(), static_cast<size_t>(text.Length()) + 1);
      ::GlobalUnlock(block);
      // The clipboard owns the block once it is taken.
      done = ::SetClipboardData(CF_TEXT, block) != nullptr;
      // A refused block still belongs to this function and would leak.
      if (!done) ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
  return done;
}

}  // namespace sea::win
