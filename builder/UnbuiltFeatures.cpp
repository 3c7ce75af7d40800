/*
 * Warns about project settings whose feature the engine does not install. The table kUnbuilt
 * drives everything: each row names the tables, options and file kinds that use a feature, and
 * WarnUnbuiltFeatures tests the project against each row in turn. Tables are looked up in the
 * TOML, options in the project's flag words and file kinds in its file list, so the project must
 * be filled in before the call.
 */
#include "builder/UnbuiltFeatures.h"

#include <cstring>
#include <sstream>

#include "installer/ArchiveRecord.h"
#include "installer/OptionBits.h"

namespace builder {

namespace {

bool FileShortcuts(const ProjectFile& f) {
  return (f.Flags & (sea::kEntryDesktopShortcut | sea::kEntryStartMenuShortcut)) != 0;
}
bool FileFont(const ProjectFile& f) { return f.Type == sea::kEntryFont; }
bool FileComponent(const ProjectFile& f) { return f.Type == sea::kEntryComServer || f.Type == sea::kEntryTypeLibrary; }
bool FileDriver(const ProjectFile& f) { return f.Type == sea::kEntryDriverPackage; }
bool FileMsi(const ProjectFile& f) { return f.Type == sea::kEntryMsiPackage; }

// One row per feature; delete a row when the engine installs its feature.
constexpr UnbuiltFeature kUnbuilt[] = {
    {"shortcuts", "shortcut root_shortcut", "uninstall_start_menu_shortcut desktop_uninstall_shortcut log_shortcut",
     FileShortcuts},
    {"registry texts", "registry", "", nullptr},
    {"file associations", "association", "", nullptr},
    {"batch files", "batches", "", nullptr},
    {"readme and licence files", "", "readme_files licence_files", nullptr},
    {"firewall exceptions", "firewall", "", nullptr},
    {"the PATH edit", "", "add_to_path", nullptr},
    {"font registration", "", "", FileFont},
    {"COM and type-library registration", "", "", FileComponent},
    {"driver packages", "", "", FileDriver},
    {"MSI packages", "", "", FileMsi},
    {"the uninstaller and the Windows uninstall entry", "uninstall_value", "uninstaller", nullptr},
};

// Splits at white space; an empty text gives no words, so an empty cell in a row matches nothing.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Finds the bit by name and reads it from the flag word that the option table assigns to it. A
// name missing from that table counts as off, so a misspelt option in kUnbuilt would silently
// never warn.
bool OptionOn(const Project& project, const std::string& name) {
  for (int i = 0; i < sea::OptionBitCount(); ++i) {
    const sea::OptionBit& bit = sea::OptionBitTable()[i];
    if (name != bit.Name) continue;
    return bit.Word == sea::OptionWord::Flags ? ((project.ProductFlags >> bit.Bit) & 1) != 0
                                              : ((project.ProductFlags2 >> bit.Bit) & 1) != 0;
  }
  return false;
}

}  // namespace

const UnbuiltFeature* UnbuiltFeatureTable() { return kUnbuilt; }
int UnbuiltFeatureCount() { return static_cast<int>(sizeof kUnbuilt / sizeof kUnbuilt[0]); }

std::string UnbuiltFeatureWarning(const UnbuiltFeature& feature, const std::string& where) {
  return where + ": " + feature.What + ": not installed by this engine version";
}

void WarnUnbuiltFeatures(TomlReader& top, const TomlReader& options, const Project& project,
                         Diagnostics& diagnostics) {
  const std::string& file = project.ProjectPath;
  for (const UnbuiltFeature& feature : kUnbuilt) {
    for (const std::string& table : Words(feature.Tables)) {
      // Has() also marks the table as read in `top`, which keeps its ReportUnknown from listing
      // it.
      if (top.Has(table.c_str()))
        diagnostics.Warning(file, top.KeyLine(table.c_str()), UnbuiltFeatureWarning(feature, "[" + table + "]"));
    }
    for (const std::string& option : Words(feature.Options)) {
      if (OptionOn(project, option))
        diagnostics.Warning(file, options.Present() ? options.KeyLine(option.c_str()) : 0,
                            UnbuiltFeatureWarning(feature, "option '" + option + "'"));
    }
    if (feature.UsedByFile == nullptr) continue;
    for (const ProjectFile& entry : project.Files) {
      if (!feature.UsedByFile(entry)) continue;
      diagnostics.Warning(file, entry.Line, UnbuiltFeatureWarning(feature, "[[file]] '" + entry.Name + "'"));
      // The first matching entry is enough: ten fonts give one warning, at the first font's line.
      break;
    }
  }
}

}  // namespace builder
