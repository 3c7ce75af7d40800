// The side-image and banner variants of a wizard page's dialog template,
// built from the one variant the engine stores (see installer/win/Wizard.rc).
#pragma once

#include <cstdint>

#include "core/String.h"

namespace sea {

/// Writes to `out` the template of variant `toVariant` (0 plain, 1 side
/// image, 2 banner) built from `source`, an extended dialog template
/// (DLGTEMPLATEEX) laid out as variant `fromVariant`: the dialog takes the
/// width of the new variant; the page's own controls keep their places
/// relative to the page area's left, top and right edges (an edge on the
/// area's right or bottom edge stays on it); the side image or the banner
/// with its two texts and line is taken away and the new variant's put in;
/// the line above the buttons spans the dialog and the buttons keep their
/// distance from its right edge. Returns false (and leaves `out` empty)
/// when `source` is not such a template or runs past `length`.
bool BuildPageVariant(const uint8_t* source, int32_t length, int32_t fromVariant, int32_t toVariant,
                      lk::String& out);

}  // namespace sea
