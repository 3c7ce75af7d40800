// The crash dialog "ExceptionDlg": the report, an e-mail field, a comments
// field and the buttons "Inform Us", "Copy Report" and "Exit". "Copy Report"
// keeps the dialog open; "Exit" and the close command end it without
// sending. Without a destination for reports the dialog offers only "Copy
// Report" and "Exit".
#pragma once

#include "core/String.h"

namespace sea::win {

struct CrashDialogResult {
  bool Inform = false;  ///< "Inform Us" was chosen
  lk::String Email;
  lk::String Comments;
};

/// Shows the dialog for `report`; `maker` is the name the user is asked to
/// report to, `canInform` whether "Inform Us" is offered.
CrashDialogResult ShowCrashDialog(const lk::String& report, const lk::String& maker, bool canInform);

/// Puts a text on the clipboard; false when the clipboard cannot be had.
bool CopyTextToClipboard(const lk::String& text);

}  // namespace sea::win
