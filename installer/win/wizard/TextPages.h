// The pages that only show a text and go on: the greeting, and the licence
// and readme pages (one page per text).
#pragma once

#include "installer/WizardRules.h"

namespace sea::win {

/// The greeting page: message 1 under the caption message 65, Next and
/// Cancel. Returns false when the user cancelled.
bool ShowGreetingPage();

/// The licence (`kind` kLicence) or readme (kReadme) pages: message 63 or
/// 64 first, then each configured text, every non-empty one on its own
/// page with its macros replaced. Returns false when the user cancelled on
/// one of them.
bool ShowTextPages(PageKind kind);

}  // namespace sea::win
