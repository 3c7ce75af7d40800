/*
 * Translates component keys into the compact forms the project carries: MSI levels and options
 * merge into the single number UiLevel, and firewall tables become text rows appended to
 * FirewallText. Names are looked up in small tables, which also supply the wording of the error
 * messages. The file's type must be known before its component keys are read, because it decides
 * which of them are allowed.
 */
#include "builder/ProjectComponents.h"

#include <vector>

#include "installer/ArchiveRecord.h"

namespace builder {

namespace {

// The Windows Installer's user-interface levels and the bits that modify
// them.
struct NamedValue {
  const char* Name;
  uint32_t Value;
};
constexpr NamedValue kUiLevels[] = {{"unchanged", 0}, {"default", 1}, {"none", 2},
                                    {"basic", 3},     {"reduced", 4}, {"full", 5}};
// Each option has a bit of its own above the level values 0 to 5, so ORing it in leaves the level
// intact: "basic" with "hide_cancel" is 3 | 0x20 = 0x23.
constexpr NamedValue kUiOptions[] = {
    {"hide_cancel", 0x20}, {"progress_only", 0x40}, {"end_dialog", 0x80}, {"source_resolution_only", 0x100}};

// N is deduced from the array, so the message follows the table when entries are added. Three
// names come out as 'a', 'b' or 'c'.
template <size_t N>
std::string NameList(const NamedValue (&values)[N]) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += std::string("'") + values[i].Name + "'";
  }
  return list;
}

// A firewall row is split at ";" and ends at a line end, so neither may
// appear inside a field.
bool FitsRow(const std::string& text) { return text.find_first_of(";\r\n") == std::string::npos; }

// Only the choice between program and port ends the reading early. The later checks report and go
// on, so one pass can show several mistakes in the same table.
void ReadFirewallTable(TomlReader& row, Project& project) {
  const bool hasProgram = row.Has("program");
  const bool hasPort = row.Has("port");
  const std::string program = row.String("program");
  const int64_t port = row.Int("port", 0, 1, 65535);
  const std::string name = row.RequiredString("name");
  static const std::vector<const char*> kProtocols = {"tcp", "udp", "both"};
  // Presence is asked separately because Choice yields 0 for a missing key as well as for "tcp".
  const bool hasProtocol = row.Has("protocol");
  const int protocol = row.Choice("protocol", 0, kProtocols);
  static const std::vector<const char*> kScopes = {"installation", "permanent"};
  const bool keep = row.Choice("scope", 0, kScopes) == 1;
  row.ReportUnknown();

  // Equal flags mean both keys or neither. With both, the error is placed at 'port'; with neither
  // there is no such key to point at, so 'name' is used.
  if (hasProgram == hasPort) {
    row.Error(hasProgram ? "port" : "name", "[[firewall]] needs either 'program' or 'port'");
    return;
  }
  if (hasProgram && program.empty()) row.Error("program", "'program' in [[firewall]] must not be empty");
  if (hasProgram && hasProtocol) row.Error("protocol", "'protocol' in [[firewall]] applies to 'port' only");
  if (!FitsRow(program)) row.Error("program", "'program' in [[firewall]] must not contain ';' or line breaks");
  if (!FitsRow(name)) row.Error("name", "'name' in [[firewall]] must not contain ';' or line breaks");
  // The choice index 0, 1 or 2 becomes 1, 2 or 3. Port 8080 named Web with the defaults gives the
  // row "8080;Web;1;0".
  const int protocols = hasPort ? protocol + 1 : 0;
  project.FirewallText += FirewallRowText(hasPort ? std::to_string(port) : program, name, protocols, keep);
}

}  // namespace

std::string FirewallRowText(const std::string& target, const std::string& name, int protocols, bool keep) {
  return target + ";" + name + ";" + std::to_string(protocols) + ";" + (keep ? "1" : "0") + "\r\n";
}

void ReadComponentKeys(TomlReader& row, ProjectFile& file) {
  const bool msi = file.Type == sea::kEntryMsiPackage;
  if (row.Has("ui_level")) {
    if (!msi) row.Error("ui_level", "'ui_level' in [[file]] needs the type 'msi'");
    // A number is taken whole and may already include option bits.
    if (!row.IsString("ui_level")) {
      // The number form of earlier projects.
      file.UiLevel = static_cast<uint32_t>(row.Int("ui_level", 0, 0, 0xFFFFFFFFll));
    } else {
      const std::string levelName = row.String("ui_level");
      bool found = false;
      for (const NamedValue& level : kUiLevels) {
        if (levelName == level.Name) {
          file.UiLevel = level.Value;
          found = true;
        }
      }
      if (!found)
        row.Error("ui_level", "'ui_level' in [[file]] must be " + NameList(kUiLevels) + ", not '" + levelName + "'");
    }
  }
  if (row.Has("ui_options")) {
    if (!msi) row.Error("ui_options", "'ui_options' in [[file]] needs the type 'msi'");
    // This must follow the level, which is assigned and would wipe out bits set earlier. Naming an
    // option twice changes nothing.
    for (const std::string& option : row.StringList("ui_options")) {
      bool found = false;
      for (const NamedValue& known : kUiOptions) {
        if (option == known.Name) {
          file.UiLevel |= known.Value;
          found = true;
        }
      }
      if (!found)
        row.Error("ui_options", "unknown MSI option '" + option + "'; expected " + NameList(kUiOptions));
    }
  }
  if (row.Has("applet_name")) {
    if (file.Type != sea::kEntryControlPanelApplet)
      row.Error("applet_name", "'applet_name' in [[file]] needs the type 'applet'");
    else
      file.Text1 = row.String("applet_name");
  }
}

void ReadFirewall(TomlReader& top, Project& project) {
  // The array form appends a row per table, while the single table below replaces FirewallText
  // with its raw text.
  if (top.IsTableArray("firewall")) {
    for (const toml::table* table : top.TableArray("firewall")) {
      TomlReader row(table, "[[firewall]]", top.File(), top.Report());
      ReadFirewallTable(row, project);
    }
    return;
  }
  TomlReader firewall(top.Table("firewall"), "[firewall]", top.File(), top.Report());
  project.FirewallText = firewall.String("text");
  firewall.ReportUnknown();
}

}  // namespace builder
