#include "installer/UninstallEntry.h"

#include "installer/OptionBits.h"
#include "installer/UninstallRules.h"

namespace sea {

namespace {

EntryValue Text(const char* name, const lk::String& text) { return {name, EntryValueKind::kText, text}; }
EntryValue TextOrDelete(const char* name, const lk::String& text) {
  return {name, text.IsEmpty() ? EntryValueKind::kDelete : EntryValueKind::kText, text};
}
EntryValue Number(const char* name, uint32_t number) { return {name, EntryValueKind::kNumber, lk::String(), number}; }
EntryValue NumberOrDelete(const char* name, uint32_t number) {
  return {name, number == 0 ? EntryValueKind::kDelete : EntryValueKind::kNumber, lk::String(), number};
}
EntryValue Floating(const char* name, double value) {
  return {name, EntryValueKind::kFloating, lk::String(), 0, value};
}
EntryValue Delete(const char* name) { return {name, EntryValueKind::kDelete, lk::String()}; }

}  // namespace

lk::String UninstallCommand(const lk::String& uninstallerPath, const lk::String& keyName, bool quiet) {
  lk::String command("\"");
  command.Append(uninstallerPath);
  command.Append(quiet ? "\" /a /u:\"" : "\" /u:\"");
  command.Append(keyName);
  command.AppendChar('"');
  return command;
}

std::vector<EntryValue> UninstallEntryValues(const SetupConfig& config, const UninstallEntryInputs& inputs) {
  std::vector<EntryValue> values;
  values.push_back(Text("UninstallString", UninstallCommand(inputs.UninstallerPath, inputs.KeyName, false)));
  values.push_back(Text("QuietUninstallString", UninstallCommand(inputs.UninstallerPath, inputs.KeyName, true)));
  values.push_back(Text("DisplayName", config.DisplayName));
  values.push_back(Text("InstallSource", inputs.InstallSource));
  values.push_back(TextOrDelete("DisplayVersion", config.DisplayVersion));
  values.push_back(TextOrDelete("Publisher", config.Publisher));
  values.push_back(Number("Bitness", config.Bitness == 1 ? 1 : 0));
  uint32_t major = 0, minor = 0;
  if (VersionMajorMinor(config.DisplayVersion, &major, &minor)) {
    values.push_back(Number("VersionMajor", major));
    values.push_back(Number("VersionMinor", minor));
  }
  values.push_back(TextOrDelete("ProductRegistry", config.ProductRegistry));
  values.push_back(TextOrDelete("ProductStartMenu", config.ProductStartMenu));
  values.push_back(TextOrDelete("SharedPath", config.SharedPath));
  values.push_back(TextOrDelete("ProductFonts", inputs.ProductFonts));
  values.push_back(Text("ProductFlags", lk::String::Number(static_cast<int64_t>(config.ProductFlags))));
  values.push_back(Text("ProductFlags2", lk::String::Number(static_cast<int64_t>(config.ProductFlags2))));
  values.push_back(TextOrDelete("UninstallBatch1", config.UninstallBatch1));
  values.push_back(TextOrDelete("UninstallBatch2", config.UninstallBatch2));
  values.push_back(TextOrDelete("SharedFiles", inputs.SharedFiles));
  values.push_back(TextOrDelete("UninstallSubdir", config.UninstallSubdir));
  values.push_back(NumberOrDelete("ShortcutMode", config.ShortcutMode));
  values.push_back(TextOrDelete("NotifyURL", config.NotifyURL));
  const int64_t kib = inputs.InstalledBytes / 1024;
  values.push_back(kib <= 0 || kib > 0xFFFFFFFFll ? Delete("EstimatedSize")
                                                   : Number("EstimatedSize", static_cast<uint32_t>(kib)));
  values.push_back(Text("DisplayTitle", config.DisplayTitle));
  values.push_back(Number("TitleColor", config.TitleColor));
  values.push_back(Floating("TitleSize", config.TitleSize));
  values.push_back(Number("TopColor", config.TopColor));
  values.push_back(config.MonoColor ? Delete("BottomColor") : Number("BottomColor", config.BottomColor));
  values.push_back(Number("MonoColor", config.MonoColor ? 1 : 0));
  values.push_back(Number("TitleShadow", config.TitleShadow));
  values.push_back(Number("TitlePosition", config.TitlePosition));
  values.push_back(Text("TitleFont", config.TitleFont));
  values.push_back(Text("TaskbarText", config.TaskbarText));
  values.push_back(Text("CopyrightText", config.CopyrightText));
  values.push_back(Text("CopyrightFont", config.CopyrightFont));
  values.push_back(Floating("CopyrightSize", config.CopyrightSize));
  values.push_back(Text("CopyrightColor", lk::String::Number(static_cast<int64_t>(config.CopyrightColor))));
  values.push_back(Number("CopyrightPos", config.CopyrightPos));
  const bool bitmap = config.Flag(kSaveBackgroundBitmap) && inputs.BitmapLoaded;
  values.push_back(bitmap ? Number("BitmapSize", static_cast<uint32_t>(config.BitmapSize)) : Delete("BitmapSize"));
  values.push_back(bitmap && config.BitmapTPI != -1 ? Number("BitmapTPI", static_cast<uint32_t>(config.BitmapTPI))
                                                    : Delete("BitmapTPI"));
  values.push_back(bitmap ? Number("StretchMode", static_cast<uint32_t>(config.StretchMode)) : Delete("StretchMode"));
  values.push_back({"", EntryValueKind::kExtra, lk::String()});
  values.push_back(Text("InstallLocation", config.InstallDir));
  values.push_back(Text("InstallDate", inputs.InstallDate));
  values.push_back(Text("DisplayIcon", inputs.UninstallerPath + ",0"));
  values.push_back(Number("NoModify", 1));
  values.push_back(Number("NoRepair", 1));
  return values;
}

}  // namespace sea
