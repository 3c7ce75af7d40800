/*
 * Turns the `excluded_systems` key into one bit mask: a number is taken as it stands, while a list
 * is looked up name by name in a fixed table, which the accessors also hand out.
 */
#include "builder/ExcludedSystems.h"

#include "installer/StartupRules.h"

namespace builder {

namespace {

constexpr ExcludedSystemName kNames[] = {
    {"other", sea::kSystemOther},
    {"win32s", sea::kSystemWin32s},
    {"windows_95", sea::kSystemWindows95},
    {"windows_98", sea::kSystemWindows98},
    {"windows_me", sea::kSystemWindowsMe},
    {"nt3", sea::kSystemNT3},
    {"nt4", sea::kSystemNT4},
    {"windows_2000", sea::kSystemWindows2000},
    {"windows_xp", sea::kSystemWindowsXP},
    {"server_2003", sea::kSystemServer2003},
    {"vista", sea::kSystemVista},
    {"server_2008", sea::kSystemServer2008},
    {"windows_7", sea::kSystemWindows7},
    {"windows_8", sea::kSystemWindows8},
    {"server_2012", sea::kSystemServer2012},
    {"windows_10", sea::kSystemWindows10},
};

}  // namespace

const ExcludedSystemName* ExcludedSystemNames() { return kNames; }
// Derived from the table, so a new row needs no second change here.
int ExcludedSystemNameCount() { return static_cast<int>(sizeof kNames / sizeof kNames[0]); }

uint32_t ReadExcludedSystems(TomlReader& product) {
  if (!product.IsList("excluded_systems"))
    return static_cast<uint32_t>(product.Int("excluded_systems", 0, 0, 0xFFFFFFFFll));
  uint32_t mask = 0;
  // An unknown name adds no bit and does not end the loop: each wrong name gets its own error, and
  // the known ones still count.
  for (const std::string& name : product.StringList("excluded_systems")) {
    bool known = false;
    for (const ExcludedSystemName& row : kNames) {
      if (name != row.Name) continue;
      // OR rather than addition, so a name listed twice changes nothing.
      mask |= row.Bit;
      known = true;
    }
    if (known) continue;
    std::string names;
    for (const ExcludedSystemName& row : kNames) names += std::string(names.empty() ? "" : ", ") + row.Name;
    product.Error("excluded_systems", "unknown system '" + name + "' in 'excluded_systems'; expected " + names);
  }
  return mask;
}

}  // namespace builder
