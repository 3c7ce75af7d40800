// What the component registrations keep for the uninstaller, and the row
// formats they share with it: the product's font list (the uninstall
// entry's "ProductFonts" value), the MSI rows and the control-panel applet
// values of the registry rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// The fonts this installation registered and the uninstaller removes:
/// pairs of double-quoted texts, font name then file name, each pair
/// followed by a space. Owned by the installation run.
lk::String& ProductFontsText();

/// Appends one font's pair. A double quote inside a text is doubled, so the
/// pair reads back whole.
void AppendProductFont(lk::String& text, const lk::String& fontName, const lk::String& fileName);

struct ProductFont {
  lk::String Name;
  lk::String FileName;
};

/// The pairs of a font list, in order. Text outside quotes is skipped; an
/// unterminated last text ends the list.
std::vector<ProductFont> ParseProductFonts(const lk::String& text);

/// The MSI row of a package: "\"" path "\"," level CR LF.
lk::String MsiRow(const lk::String& packagePath, uint32_t uiLevel);

/// Reads an MSI row: exactly two fields at ",", the first trimmed and
/// unquoted, the second a decimal number. False for any other row.
bool ParseMsiRow(const lk::String& row, lk::String& packagePath, uint32_t& uiLevel);

/// The key of the control-panel applets, in registry-path form.
extern const char kAppletsKeyPath[];

/// The name an applet is registered under: its own, or the file-name part
/// of its path when it has none.
lk::String AppletName(const lk::String& path, const lk::String& name);

/// The registry row that deletes an applet's value at uninstallation.
lk::String AppletRegistryRow(const lk::String& name);

}  // namespace sea
