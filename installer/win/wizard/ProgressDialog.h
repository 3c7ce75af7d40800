// The progress dialog: a modeless dialog over the installer window with the
// step's prompt, a progress bar, the detail text and Cancel. The progress
// calls (installer/win/Progress.h) feed it; the uninstaller shows the same
// dialog with `uninstalling` set.
//
// The whole interface for a caller:
//   CreateProgressDialog(uninstalling)   once, when the work begins
//   StartStep / SetStatus / SetProgress / HoldStep   while working
//   DestroyProgressDialog()   at the end (ExitInstaller also destroys it)
#pragma once

#include "core/String.h"

namespace sea::win {

/// Creates and shows the dialog when ProductFlags bit 51 is set (else does
/// nothing) in the variant of the page settings, with its decorations: sub-
/// title message 54 and header 65, prompt message 39 when installing;
/// message 55 for both and prompt 71 when uninstalling. Cancel is disabled
/// when uninstalling or with ProductFlags bit 21; otherwise it asks
/// message 28 and cancels on Yes. The dialog refuses the end of the Windows
/// session while it exists and owns every message box.
void CreateProgressDialog(bool uninstalling);

/// Destroys the dialog (nothing when there is none).
void DestroyProgressDialog();

/// The detail text and the bar; no-ops without the dialog. Used by the
/// progress calls.
void ShowProgressDetail(const lk::String& text);
void ShowProgressPercent(int percent);

}  // namespace sea::win
