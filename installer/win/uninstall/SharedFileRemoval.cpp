/*
 * Deletes the installation log and gives back this product's counts on shared files, deleting
 * those whose count runs out. The list comes from the SharedFiles value of the product's uninstall
 * key, which must be open in the run, and the counts from the machine's SharedDLLs key. The list
 * is dropped only after it has been worked through.
 */
#include "installer/win/uninstall/SharedFileRemoval.h"

#include "core/win/FileSystem.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/InstallRun.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/UninstallRules.h"
#include "installer/win/InstallLog.h"
#include "installer/win/MessageBoxes.h"
#include "installer/win/registration/ComServers.h"
#include "installer/win/uninstall/UninstallRun.h"

namespace sea::win {

namespace {

constexpr int kMessageSharedStage = 68;
constexpr int kMessageSharedCaption = 35;
constexpr int kMessageSharedQuestion = 59;
// Each value here is named after a file's path and holds the number of products that use it.
constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The place where the component helpers unregister a COM server or a type
// library whose last count was taken back, before the file goes.
void UnregisterSharedComponent(const SharedFileItem& item) {
  if (item.ComServer) UnregisterComServer(item.Path, GlobalSetupConfig().Bitness == 1);
  if (item.TypeLibrary) UnregisterTypeLibrary(item.Path);
}

// Takes one count back; true when the file is no longer counted by anyone.
bool TakeBackCount(lk::win::RegistryKey& shared, const lk::String& path) {
  // Marked Unicode names go through the wide functions.
  lk::win::RegistryValue value;
  // A value that is not a four-byte number is no usable count, so it stays unchanged and the file
  // is kept.
  if (!shared.Read(path, value) || value.type != REG_DWORD || value.data.Length() != 4) return false;
  const uint32_t count = static_cast<uint32_t>(value.data.Dword32At(0));
  // A count of 3 becomes 2 and the file stays; 1 becomes 0 and the file may go; 0 is not lowered,
  // as it would wrap round to a huge number.
  if (count >= 1) {
    shared.WriteInteger(path, count - 1);
    if (count - 1 >= 1) return false;
  }
  return true;
}

}  // namespace

void RemoveLogAndSharedFiles() {
  const SetupConfig& config = GlobalSetupConfig();
  UninstallRun& run = TheUninstallRun();
  BeginStage(kMessageSharedStage, 5);
  if (!config.Flag(kKeepLog)) lk::DeleteFileAt(InstallLogPath());
  const lk::String sharedFiles = run.Key.ReadText("SharedFiles");
  if (sharedFiles.IsEmpty()) return;
  lk::win::RegistryKey shared;
  if (shared.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, lk::win::kRegOpenOnly, KEY_ALL_ACCESS) ==
      lk::win::kRegOpenFailed) {
    AppendFailure("REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
    // Leaves before the list is deleted, so the SharedFiles value remains.
    return;
  }
  for (const SharedFileItem& item : ParseSharedFiles(sharedFiles)) {
    // A file without a counter is passed over and never deleted here.
    if (!shared.ValueExists(item.Path)) continue;
    if (!TakeBackCount(shared, item.Path)) continue;
    // Tested after the count was taken back: such a file gives up its count but stays registered
    // and on disk.
    if (item.Keep) continue;
    UnregisterSharedComponent(item);
    if (!lk::FileExists(item.Path)) continue;
    // Automatic mode has nobody to answer, so the file is deleted without the question.
    if (config.Flag(kAskBeforeRemovingShared) && !config.AutomaticMode &&
        !AskYesNo(FormatMessageText(Message(kMessageSharedQuestion), item.Path),
                  Message(kMessageSharedCaption).c_str())) {
      continue;
    }
    lk::DeleteFileAt(item.Path);
  }
  // With the list gone, another run cannot take the same counts back twice.
  run.Key.DeleteValue("SharedFiles");
}

}  // namespace sea::win
