// Project keys of the components Windows is told about: the MSI packages'
// user-interface level by name, the applets' names, and the [[firewall]]
// tables that become the configuration's firewall rows.
#pragma once

#include "builder/Project.h"
#include "builder/TomlReader.h"

namespace builder {

/// Reads the component keys of one [[file]] table whose type is already
/// set: `ui_level` (a name or a number) and `ui_options` for MSI packages,
/// `applet_name` for applets. Keys that do not fit the type are errors.
void ReadComponentKeys(TomlReader& row, ProjectFile& file);

/// Reads the firewall exceptions: [[firewall]] tables (`program` or `port`,
/// `protocol`, `name`, `scope`), or the raw rows of a [firewall] table's
/// `text`.
void ReadFirewall(TomlReader& top, Project& project);

/// The firewall row of one exception: "target;name;protocols;options" and
/// CR LF. Protocols: 1 TCP, 2 UDP, 3 both (0 for programs); options "1"
/// keeps the exception at uninstallation.
std::string FirewallRowText(const std::string& target, const std::string& name, int protocols, bool keep);

}  // namespace builder
