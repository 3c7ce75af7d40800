// The language dialog: the list of the product's languages, whose
// selection switches the dialog's own texts at once.
#pragma once

namespace sea::win {

/// Shows the dialog with the user's own language (by its native name)
/// preselected; Next makes the selection the current language. Returns
/// false when the user cancelled.
bool RunLanguageDialog();

}  // namespace sea::win
