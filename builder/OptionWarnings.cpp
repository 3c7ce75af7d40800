#include "builder/OptionWarnings.h"

#include "installer/OptionBits.h"

namespace builder {
namespace {

struct RiskyOption {
  sea::ProductFlag Bit;
  const char* Name;
  const char* Warning;
};

// Rights given to everyone on a folder that holds programs let any user
// replace them; whoever starts them next (an administrator, a service) runs
// that user's code.
constexpr RiskyOption kRisky[] = {
    {sea::kGrantFolderRights, "grant_folder_rights",
     "grant_folder_rights gives every user modify rights over the installation folder: any user can replace the "
     "installed programs, and whoever starts them next runs that code; use it only for a folder that holds data"},
    {sea::kSharedFolderWritable, "shared_folder_writable",
     "shared_folder_writable gives every user modify rights over the shared folder and the files installed there"},
};

}  // namespace

void WarnAboutOptions(TomlReader& options, const Project& project) {
  if (!options.Present()) return;
  for (const RiskyOption& risky : kRisky) {
    if (!sea::HasFlag(project.ProductFlags, risky.Bit)) continue;
    options.Report().Warning(options.File(), options.KeyLine(risky.Name), risky.Warning);
  }
}

}  // namespace builder
