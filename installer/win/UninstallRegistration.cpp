/*
 * Puts the uninstaller into the uninstall data folder and then describes it to Windows in the
 * uninstall key. The file is either a copy of the running installer or an image taken from the
 * payload, and both ways fall back to a replacement at the next start when the target cannot be
 * written. The same path is then handed to the key, whose values arrive through a sink that
 * UninstallEntryValues calls. Failures do not end the run: they become report text, and the
 * remaining steps still go ahead.
 */
#include "installer/win/UninstallRegistration.h"

#include "core/DateTime.h"
#include "core/NumberParse.h"
#include "core/Path.h"
#include "core/RegistryPath.h"
#include "core/win/ErrorText.h"
#include "core/win/FileSystem.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/ComponentRows.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallEntry.h"
#include "installer/Variables.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/Payload.h"
#include "installer/win/RebootOps.h"
#include "installer/win/UninstallDataFile.h"
#include "installer/win/UninstallerIcon.h"
#include "installer/win/VariableValues.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

constexpr int kMessageDataWriteFailed = 31;
constexpr char kRestartMarkerName[] = "reboot.dat";

lk::String UninstallerPath() {
  return JoinFolder(UninstallDataFolder(), GlobalSetupConfig().UninstallerName);
}

// The running installer copied as it is; when the target is in use, a copy
// beside it replaces it at the next start.
void CopyRunningInstaller(const lk::String& target) {
  SetupConfig& config = GlobalSetupConfig();
  if (lk::CopyFileTo(config.SetupPath, target, false)) return;
  lk::String temporary;
  // The temporary file is created in the target's own folder, so the later replacement stays
  // within one volume.
  if (!lk::MakeTempFileName(temporary, lk::FolderPart(target), lk::String(), true)) {
    AppendFailureF("Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
                   target.c_str(), lk::win::LastErrorText().c_str());
    return;
  }
  // The move is registered only after the copy has succeeded, so an incomplete file never replaces
  // the target. Only a registered move sets the restart flag.
  if (lk::CopyFileTo(config.SetupPath, temporary, false) && MoveFileAtReboot(temporary, target)) {
    config.ProductFlags |= FlagMask(kRebootRequired);
    LogF("\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\nReboot will be required.\r\n\r\n",
         target.c_str(), temporary.c_str());
    return;
  }
  // Fetched before the reporting and the deletion below, since either could change the system's
  // last error.
  const lk::String error = lk::win::LastErrorText();
  AppendFailureF("Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n", target.c_str(),
                 temporary.c_str(), error.c_str());
  lk::DeleteFileAt(temporary);
}

// The installer's image without its payload, with the same fallback.
void WriteUninstallerImage(const lk::String& target) {
  SetupConfig& config = GlobalSetupConfig();
  Payload& payload = ThePayload();
  const lk::String& image = payload.UninstallerImage();
  if (!WriteWholeFile(target, image)) {
    lk::String report;
    // The one report text serves both outcomes: a registered replacement goes to the log, a failed
    // one to the failure summary.
    if (ReplaceAtReboot(target, image.Bytes(), image.Length(), config.UninstallerStamp, report)) {
      Log(report);
    } else {
      AppendFailure(report.c_str());
    }
  }
  // Both attempts above need the image, so it can be released only now.
  payload.ReleaseUninstallerImage();
  // A stored signed image has its icon already; changing it would break
  // the signature.
  if (!config.UninstallerIcon.IsEmpty() && !payload.HasSignedUninstaller())
    ReplaceUninstallerIcon(target, config.UninstallerIcon);
}

int64_t InstalledBytes() {
  int64_t total = 0;
  // Sizes of zero or less add nothing: 100, -1 and 50 give 150. The 64-bit total has room for sums
  // that a 32-bit one could not hold.
  for (const int32_t size : ThePayload().Header().EntrySizes) total += size > 0 ? size : 0;
  return total;
}

// The data of a DWORD record: its decimal number, the low 32 bits kept.
uint32_t DwordOf(const lk::String& data) {
  int32_t cursor = 0;
  // The sentinel for "no number" becomes 0. The cast keeps the low half, so 4294967297 (2^32 + 1)
  // becomes 1.
  const uint64_t value = lk::ParseUnsigned64(data, cursor);
  return value == lk::kNoUnsigned64 ? 0 : static_cast<uint32_t>(value);
}

// One configured value: its data expanded, written into the uninstall key or,
// for a name with a key path, into that key.
void WriteExtraValue(lk::win::RegistryKey& key, const UninstallData& record) {
  lk::String data = record.Value;
  // Only the data is expanded; the name and any key path in it are used as configured.
  ExpandVariables(data);
  lk::String keyPath;
  lk::String name = record.Name;
  lk::win::RegistryKey other;
  lk::win::RegistryKey* target = &key;
  // A backslash anywhere in the name selects another key. `other` is declared outside this block
  // so that `target` still points to an open key at the write below.
  if (record.Name.FindByte('\\') >= 0) {
    lk::SplitRegistryValuePath(record.Name, &keyPath, &name);
    if (other.OpenPath(keyPath, 0, KEY_ALL_ACCESS) == lk::win::kRegOpenFailed) {
      AppendFailureF("Failed to save data in registry key \"%s\": %s\r\n", record.Name.c_str(),
                     lk::win::LastErrorText().c_str());
      return;
    }
    target = &other;
  }
  bool ok = false;
  // Kind 4 is written as a DWORD and every other kind as text, with kind 2 marked expandable.
  if (record.Kind == 4) {
    ok = target->WriteInteger(name, DwordOf(data),
                              lk::win::kRegDeleteIfEmpty);
  } else {
    ok = target->WriteText(name, data, lk::win::kRegDeleteIfEmpty | (record.Kind == 2 ? lk::win::kRegExpandable : 0));
  }
  if (!ok)
    AppendFailureF("Failed to save data in registry key \"%s\": %s\r\n", record.Name.c_str(),
                   lk::win::LastErrorText().c_str());
}

// Writes the values into the uninstall key as they come; a failed write of
// UninstallString fails the registration.
class KeySink : public EntryValueSink {
 public:
  // Only a reference is kept, so the key must outlive the sink.
  explicit KeySink(lk::win::RegistryKey& key) : key_(key) {}
  void Text(const char* name, const lk::String& text) override {
    const bool ok = key_.WriteText(name, text);
    // The first text to arrive is taken for UninstallString without a look at its name, so
    // UninstallEntryValues must send that value first. Its text is kept for the comparison after
    // the run, and its result alone decides Failed().
    if (first_) {
      first_ = false;
      written_ = text;
      if (!ok) {
        failed_ = true;
        // Read right after the write, before another system call can replace the error.
        error_ = lk::win::LastErrorText();
      }
    }
  }
  void Number(const char* name, uint32_t number) override { key_.WriteInteger(name, number); }
  void Floating(const char* name, double value) override { key_.WriteFloating(name, value); }
  void Delete(const char* name) override { key_.DeleteValue(name); }
  void Extra() override {
    // These values report their own failures to the summary and have no influence on Failed().
    for (const UninstallData& record : GlobalSetupConfig().UninstallValues) WriteExtraValue(key_, record);
  }
  bool Failed() const { return failed_; }
  const lk::String& Error() const { return error_; }
  const lk::String& UninstallString() const { return written_; }

 private:
  lk::win::RegistryKey& key_;
  lk::String written_;
  lk::String error_;
  bool first_ = true;
  bool failed_ = false;
};

// True only when the key could be opened, the first text was written and it reads back unchanged.
// On false, values written so far stay in the key, and `error` may be empty, which the caller has
// to test.
bool WriteUninstallKey(const lk::String& uninstaller, const lk::String& sharedFiles, lk::String* error) {
  const SetupConfig& config = GlobalSetupConfig();
  lk::win::RegistryKey key;
  // Full access is requested because this one handle writes, deletes and finally reads values
  // back.
  if (key.Open(HKEY_LOCAL_MACHINE, UninstallKeyPath(config.UninstallKey), 0, KEY_ALL_ACCESS) ==
      lk::win::kRegOpenFailed) {
    *error = lk::win::LastErrorText();
    return false;
  }
  UninstallEntryInputs inputs;
  inputs.UninstallerPath = uninstaller;
  inputs.KeyName = config.UninstallKey;
  inputs.InstallSource = config.SetupPath;
  inputs.SharedFiles = sharedFiles;
  inputs.ProductFonts = ProductFontsText();
  inputs.InstalledBytes = InstalledBytes();
  inputs.BitmapLoaded = !config.Bitmap.IsEmpty();
  inputs.InstallDate = lk::DateTime::NowLocal().Format("");
  KeySink sink(key);
  // Runs all the writes through the sink, so the sink's state means something only after this
  // call.
  UninstallEntryValues(config, inputs, sink);
  if (sink.Failed()) {
    *error = sink.Error();
    return false;
  }
  // Read back: a key that takes the value but gives something else back
  // (a redirected or virtualised key) is no registration Windows will find.
  if (!key.ReadText("UninstallString").Equals(sink.UninstallString())) {
    *error = lk::win::LastErrorText();
    return false;
  }
  return true;
}

void WriteRestartMarker() {
  const lk::String marker = JoinFolder(GlobalSetupConfig().InstallDir, lk::String(kRestartMarkerName));
  // The marker is an empty file. It is registered for deletion only when it could be written, and
  // so disappears at the next start.
  if (WriteWholeFile(marker, lk::String())) DeleteFileAtReboot(marker);
}

}  // namespace

void RegisterUninstaller(const lk::String& sharedFiles) {
  const SetupConfig& config = GlobalSetupConfig();
  const lk::String uninstaller = UninstallerPath();
  // Neither way returns a result. The key is written in any case, because a file that is in use
  // now may still be put in place at the next start.
  if (config.Flag2(kUninstallerWithoutPayload)) {
    WriteUninstallerImage(uninstaller);
  } else {
    CopyRunningInstaller(uninstaller);
  }
  lk::String error;
  if (!WriteUninstallKey(uninstaller, sharedFiles, &error)) {
    // The system's reason may be empty, for example when the read-back differs without any call
    // having failed; the general message follows either way.
    if (!error.IsEmpty()) AppendFailureF("System error: %s\r\n\r\n", error.c_str());
    AppendFailure("Unable to save the uninstall information to the registry.  Uninstall will not work properly.\r\n\r\n");
  }
  // Independent of the key: the marker is written even when the registration failed.
  if (config.Flag(kRestartMarker)) WriteRestartMarker();
}

void WriteInstallFolderValue() {
  const SetupConfig& config = GlobalSetupConfig();
  // An empty setting means that no such value is wanted.
  if (config.LegacyDirValue.IsEmpty()) return;
  // Read back the same way: the leading backslash of the path form may be left out.
  lk::String path = config.LegacyDirValue;
  // `HKEY_LOCAL_MACHINE\Software\X\Dir` becomes `\HKEY_LOCAL_MACHINE\Software\X\Dir`, while a path
  // that already starts with a backslash stays as it is.
  if (!path.BeginsWith('\\')) path = lk::String("\\") + path;
  lk::win::WriteRegistryPathText(path, config.InstallDir);
}

void WriteUninstallDataOrReport() {
  lk::String error;
  if (WriteUninstallData(&error)) return;
  AppendFailureF("%s %s\r\n%s\r\n\r\n", Message(kMessageDataWriteFailed).c_str(), UninstallDataPath().c_str(),
                 error.c_str());
}

}  // namespace sea::win
