#include "installer/ConfigDefaults.h"

#include "core/MarkedText.h"
#include "installer/OptionBits.h"

namespace sea {
namespace {

constexpr char kX86Suffix[] = " (x86)";

// Either text may be marked UTF-8; the joined path is in one form.
lk::String Under(const lk::String& base, const lk::String& relative) {
  lk::String path = base;
  if (!path.IsEmpty() && !path.EndsWith('\\')) path.AppendChar('\\');
  return lk::ConcatMarked(path, relative);
}

// The shared base loses the first " (x86)" anywhere in it, the Program Files
// folder only a trailing one: a 64-bit product belongs in the native folders.
void RemoveFirstX86(lk::String& folder) {
  const int32_t at = folder.Find(kX86Suffix);
  if (at >= 0) folder.RemoveRange(at, static_cast<int32_t>(sizeof(kX86Suffix) - 1));
}

}  // namespace

bool IsRelativePath(const lk::String& marked) {
  const lk::String path = lk::WithoutMarker(marked);
  if (path.BeginsWith('\\') || path.BeginsWith('/')) return false;
  return !(path.Length() >= 2 && lk::IsLetter(path.At(0)) && path.At(1) == ':');
}

void ApplyConfigDefaults(SetupConfig& config, const DefaultFolders& folders) {
  if (config.DisplayName.IsEmpty()) config.DisplayName = config.ProductName;
  if (config.Description.IsEmpty()) config.Description = config.DisplayName;

  if (config.SharedPath.IsEmpty())
    config.SharedPath = config.Publisher.IsEmpty() ? config.DisplayName : config.Publisher;
  // A relative shared folder is placed under a common folder whether or not
  // the product has an uninstaller: left relative, it would be created in
  // whatever folder the installer happened to be started from.
  if (IsRelativePath(config.SharedPath)) {
    lk::String base = config.SharedInAppData == 1 ? folders.CommonAppData : folders.CommonFiles;
    if (config.Bitness == 1) RemoveFirstX86(base);
    config.SharedPath = Under(base, config.SharedPath);
  }

  if (config.ProductStartMenu.IsEmpty()) {
    if (!config.Publisher.IsEmpty()) config.ProductStartMenu = config.Publisher + "\\";
    config.ProductStartMenu = lk::ConcatMarked(config.ProductStartMenu, config.DisplayName);
  }

  if (config.DefaultDir.IsEmpty()) {
    config.DefaultDir = config.DisplayName;
  } else {
    for (int32_t at = config.DefaultDir.Find("<os>"); at >= 0;
         at = config.DefaultDir.Find("<os>", at + folders.OsName.Length()))
      config.DefaultDir.Replace(at, 4, folders.OsName.Data(), folders.OsName.Length());
    if (folders.Variables) ExpandVariables(config.DefaultDir, *folders.Variables);
  }
  const lk::String bareDefault = lk::WithoutMarker(config.DefaultDir);
  const bool special = bareDefault.EqualsIgnoreCase("<master>") || bareDefault.BeginsWith("HKLM\\") ||
                       bareDefault.BeginsWith("HKCU\\");
  if (!special && IsRelativePath(config.DefaultDir)) {
    lk::String base = folders.ProgramFiles;
    if (config.Bitness == 1) base.RemoveSuffix(kX86Suffix);
    config.DefaultDir = Under(base, config.DefaultDir);
  }

  if (config.UninstallKey.IsEmpty()) config.UninstallKey = config.DisplayName;
  config.MonoColor = config.TopColor == config.BottomColor;
  // The banner is painted as it is, unlike messages, which are replaced at
  // each lookup; "<product>" must already name the final DisplayName.
  if (folders.Macros != nullptr) ReplaceMessageMacros(config.BannerText, *folders.Macros);
}

}  // namespace sea
