// The publisher's own look in [appearance]: the program icon, the side image
// and the banner of the pages, and the page style; and the resources of the
// built installer that carry them, with the product's version resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Reads `icon`, `side_image`, `banner_image` (24-bit BMP or PNG; a PNG is
/// converted to the BMP form, laid over `picture_background`) and
/// `page_style` of [appearance], and converts a PNG `bitmap` (already read)
/// to a BMP; wrong files are refused at their key's line.
void ReadAppearanceFiles(TomlReader& look, Project& project);

/// Rewrites the resources of the engine image: the version resource from
/// [product], and the publisher's icon and pictures when given. An image
/// without resources is left alone. False with `error` set on failure.
bool ApplyAppearanceResources(const Project& project, std::vector<uint8_t>& image, std::string& error);

}  // namespace builder
