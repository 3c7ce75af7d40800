// Giving the written uninstaller the product's icon: the icon resources of
// the file are replaced by the images of an icon file.
#pragma once

#include "core/String.h"

namespace sea::win {

/// Replaces icon group 1 of `path` by the images of `iconFile` (the bytes of
/// an .ico file). The update is committed only when every resource was
/// written; failures are logged.
bool ReplaceUninstallerIcon(const lk::String& path, const lk::String& iconFile);

}  // namespace sea::win
