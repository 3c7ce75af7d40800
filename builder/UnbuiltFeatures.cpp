#include "builder/UnbuiltFeatures.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "installer/ArchiveRecord.h"
#include "installer/OptionBits.h"

namespace builder {

namespace {

// One row per feature the engine does not install yet; delete a row when
// it does. Every feature of the project format is installed today, so the
// table is empty and kept for the features to come.
const std::vector<UnbuiltFeature>& Unbuilt() {
  static const std::vector<UnbuiltFeature> rows;
  return rows;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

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

const UnbuiltFeature* UnbuiltFeatureTable() { return Unbuilt().data(); }
int UnbuiltFeatureCount() { return static_cast<int>(Unbuilt().size()); }

std::string UnbuiltFeatureWarning(const UnbuiltFeature& feature, const std::string& where) {
  return where + ": " + feature.What + ": not installed by this engine version";
}

void WarnUnbuiltFeatures(TomlReader& top, const TomlReader& options, const Project& project,
                         Diagnostics& diagnostics) {
  const std::string& file = project.ProjectPath;
  for (const UnbuiltFeature& feature : Unbuilt()) {
    for (const std::string& table : Words(feature.Tables)) {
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
      break;
    }
  }
}

}  // namespace builder
