// The finish page after a successful installation: the completion text and
// a check box for each configured final action.
#pragma once

namespace sea::win {

/// Shows the finish page, or the completion box when no final action is
/// offered (no action configured and ProductFlags bit 57 clear, or bit 14
/// set). OK sets the final-action switches from the boxes; closing the page
/// any other way clears them. The caller has already ruled out automatic
/// mode, ProductFlags bit 22 and a run with failures.
void ShowFinishPage();

}  // namespace sea::win
