// The dialog template of a wizard page in its variant: the engine's stored
// template of that name, or the variant built from the page's first one.
#pragma once

#include <cstdint>

#include "core/win/WinApi.h"
#include "installer/WizardRules.h"

namespace sea::win {

/// The template of `kind` in `variant` (as PageVariant gives it): the
/// resource named by PageTemplateName when `instance` has one, else the
/// variant built from the page's plain template (the side-image one for the
/// language and greeting pages) and kept for the rest of the process. Null
/// when neither can be had; the caller then asks for the template by name,
/// which fails as a missing template did before.
const DLGTEMPLATE* LoadPageTemplate(HINSTANCE instance, PageKind kind, int32_t variant);

}  // namespace sea::win
