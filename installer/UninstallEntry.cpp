/*
 * Turns the setup configuration and the facts gathered during installation into an ordered series
 * of calls on an EntryValueSink. UninstallEntryValues fixes the order and settles for each
 * optional value whether it is written or deleted; two small helpers make that choice, one from an
 * empty text and one from a condition. Nothing is stored here and the registry is reached only
 * through the sink, so the same arguments give the same calls.
 */
#include "installer/UninstallEntry.h"

#include "installer/OptionBits.h"
#include "installer/UninstallRules.h"

namespace sea {

namespace {

// Deleting rather than skipping matters when the key already holds values: a skipped name would
// keep its earlier text.
void TextOrDelete(EntryValueSink& sink, const char* name, const lk::String& text) {
  if (text.IsEmpty()) {
    sink.Delete(name);
  } else {
    sink.Text(name, text);
  }
}

// The caller computes `number` even when `write` is false; it is then ignored, so a meaningless
// cast result does no harm.
void NumberOrDelete(EntryValueSink& sink, const char* name, bool write, uint32_t number) {
  if (write) {
    sink.Number(name, number);
  } else {
    sink.Delete(name);
  }
}

}  // namespace

lk::String UninstallCommand(const lk::String& uninstallerPath, const lk::String& keyName, bool quiet) {
  lk::String command("\"");
  command.Append(uninstallerPath);
  command.Append(quiet ? "\" /a /u:\"" : "\" /u:\"");
  command.Append(keyName);
  command.AppendChar('"');
  return command;
}

void UninstallEntryValues(const SetupConfig& config, const UninstallEntryInputs& inputs, EntryValueSink& sink) {
  sink.Text("UninstallString", UninstallCommand(inputs.UninstallerPath, inputs.KeyName, false));
  sink.Text("QuietUninstallString", UninstallCommand(inputs.UninstallerPath, inputs.KeyName, true));
  sink.Text("DisplayName", config.DisplayName);
  sink.Text("InstallSource", inputs.InstallSource);
  TextOrDelete(sink, "DisplayVersion", config.DisplayVersion);
  TextOrDelete(sink, "Publisher", config.Publisher);
  sink.Number("Bitness", config.Bitness == 1 ? 1 : 0);
  uint32_t major = 0, minor = 0;
  if (VersionMajorMinor(config.DisplayVersion, &major, &minor)) {
    sink.Number("VersionMajor", major);
    sink.Number("VersionMinor", minor);
  }
  TextOrDelete(sink, "ProductRegistry", config.ProductRegistry);
  TextOrDelete(sink, "ProductStartMenu", config.ProductStartMenu);
  TextOrDelete(sink, "SharedPath", config.SharedPath);
  TextOrDelete(sink, "ProductFonts", inputs.ProductFonts);
  // Both flag words go out as decimal text, not as a Number, so a reader has to parse them.
  sink.Text("ProductFlags", lk::String::Number(static_cast<int64_t>(config.ProductFlags)));
  sink.Text("ProductFlags2", lk::String::Number(static_cast<int64_t>(config.ProductFlags2)));
  TextOrDelete(sink, "UninstallBatch1", config.UninstallBatch1);
  TextOrDelete(sink, "UninstallBatch2", config.UninstallBatch2);
  TextOrDelete(sink, "SharedFiles", inputs.SharedFiles);
  TextOrDelete(sink, "UninstallSubdir", config.UninstallSubdir);
  NumberOrDelete(sink, "ShortcutMode", config.ShortcutMode != 0, config.ShortcutMode);
  TextOrDelete(sink, "NotifyURL", config.NotifyURL);
  // Windows takes EstimatedSize in KiB: 1,536,000 bytes give 1500. Less than 1024 bytes gives 0,
  // and that, like a size too large for 32 bits, deletes the value instead of writing a wrong one.
  const int64_t kib = inputs.InstalledBytes / 1024;
  NumberOrDelete(sink, "EstimatedSize", kib > 0 && kib <= 0xFFFFFFFFll, static_cast<uint32_t>(kib));
  sink.Text("DisplayTitle", config.DisplayTitle);
  sink.Number("TitleColor", config.TitleColor);
  sink.Floating("TitleSize", config.TitleSize);
  sink.Number("TopColor", config.TopColor);
  NumberOrDelete(sink, "BottomColor", !config.MonoColor, config.BottomColor);
  sink.Number("MonoColor", config.MonoColor ? 1 : 0);
  sink.Number("TitleShadow", config.TitleShadow);
  sink.Number("TitlePosition", config.TitlePosition);
  sink.Text("TitleFont", config.TitleFont);
  sink.Text("TaskbarText", config.TaskbarText);
  sink.Text("CopyrightText", config.CopyrightText);
  sink.Text("CopyrightFont", config.CopyrightFont);
  sink.Floating("CopyrightSize", config.CopyrightSize);
  sink.Text("CopyrightColor", lk::String::Number(static_cast<int64_t>(config.CopyrightColor)));
  sink.Number("CopyrightPos", config.CopyrightPos);
  const bool bitmap = config.Flag(kSaveBackgroundBitmap) && inputs.BitmapLoaded;
  NumberOrDelete(sink, "BitmapSize", bitmap, static_cast<uint32_t>(config.BitmapSize));
  // A BitmapTPI of -1 is not written; the cast turns it into 4294967295, but the condition is
  // false then and the number is dropped.
  NumberOrDelete(sink, "BitmapTPI", bitmap && config.BitmapTPI != -1, static_cast<uint32_t>(config.BitmapTPI));
  NumberOrDelete(sink, "StretchMode", bitmap, static_cast<uint32_t>(config.StretchMode));
  sink.Extra();
  sink.Text("InstallLocation", config.InstallDir);
  sink.Text("InstallDate", inputs.InstallDate);
  // ",0" selects the first icon in the uninstaller file.
  sink.Text("DisplayIcon", inputs.UninstallerPath + ",0");
  sink.Number("NoModify", 1);
  sink.Number("NoRepair", 1);
}

}  // namespace sea
