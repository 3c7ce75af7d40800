/*
 * Tests the running system and user against the configuration, one condition after another, and
 * ends the process at the first refusal, so a later check can rely on the earlier ones having
 * passed. The checks share the process-wide SetupConfig, and a refusal stores its RunOutcome
 * before it leaves through ExitInstaller. The master product check also writes into that
 * configuration, and the single-instance check leaves a mutex handle behind for the rest of the
 * run.
 */
#include "installer/win/StartupChecks.h"

#include "core/Fatal.h"
#include "core/win/OsInfo.h"
#include "core/win/Privileges.h"
#include "core/win/Registry.h"
#include "core/win/WinApi.h"
#include "installer/DeploymentExit.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/StartupRules.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/MessageBoxes.h"

namespace sea::win {
namespace {

constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Held until the process ends; the system releases it then.
HANDLE g_instanceMutex = nullptr;

// The outcome has to be stored first, because control does not come back from ExitInstaller.
[[noreturn]] void Refuse(const lk::String& text, RunOutcome outcome = RunOutcome::kFailed) {
  CurrentRunOutcome() = outcome;
  ErrorBox(text);
  ExitInstaller(1);
}

}  // namespace

void RunStartupChecks() {
  CheckBitness();
  CheckExcludedSystems();
  CheckAdministratorRights();
  CheckMasterProduct();
  CheckSingleInstance();
}

void CheckBitness() {
  const SetupConfig& config = GlobalSetupConfig();
  const int refusal = BitnessRefusal(config.Bitness, lk::win::Is64BitWindows());
  // 0 means the system is accepted; any other result is also the number put into the message.
  if (refusal != 0) {
    CurrentRunOutcome() = RunOutcome::kWrongSystem;
    // Automatic mode leaves here without a box, which is why the outcome is already set above.
    if (config.AutomaticMode) ExitInstaller(1);
    Refuse(FormatMessageText(Message(kMessageWrongBitness), lk::String::Number(refusal)), RunOutcome::kWrongSystem);
  }
  if (config.Bitness == 1 && config.RedirectionFailed) lk::Fatal("Wow64DisableWow64FsRedirection() failed");
}

void CheckExcludedSystems() {
  const SetupConfig& config = GlobalSetupConfig();
  // One bit shared by the running version's mask and ExcludedSystems is enough to refuse.
  if ((SystemBit(lk::win::CurrentOsVersion()) & config.ExcludedSystems) == 0) return;
  Refuse(FormatMessageText(Message(kMessageExcludedSystem), lk::win::OsDescriptionText()), RunOutcome::kWrongSystem);
}

void CheckAdministratorRights() {
  const SetupConfig& config = GlobalSetupConfig();
  // 1 demands the rights, 2 and 3 only ask about them, and any other value passes unchecked.
  switch (config.AdminRequirement) {
    case 1:
      if (!UserIsAdministrator()) Refuse(Message(kMessageAdminRequired), RunOutcome::kNotAdministrator);
      return;
    case 2:
    case 3:
      // Automatic mode asks no questions; the rights are only recommended.
      if (config.AutomaticMode || UserIsAdministrator()) return;
      if (!AskOkCancel(Message(kMessageAdminRecommended), Message(kMessageConfirmCaption).c_str())) {
        CurrentRunOutcome() = RunOutcome::kCancelled;
        ExitInstaller(1);
      }
      return;
    default:
      return;
  }
}

void CheckMasterProduct() {
  SetupConfig& config = GlobalSetupConfig();
  if (!config.Flag(kAddOnProduct)) return;
  // An empty key or name falls back to the product's own display name, and the filled-in values
  // stay in the configuration after the check.
  if (config.MasterKey.IsEmpty()) config.MasterKey = config.DisplayName;
  if (config.MasterName.IsEmpty()) config.MasterName = config.DisplayName;
  lk::win::RegistryKey key;
  // The key alone is no proof of an installed master: one of the two uninstall values must exist
  // as well. They are queried only when the key could be opened.
  bool found = key.Open(HKEY_LOCAL_MACHINE, lk::String(kUninstallRoot) + config.MasterKey, lk::win::kRegOpenOnly,
                        KEY_READ) != lk::win::kRegOpenFailed &&
               (key.ValueExists("UninstallString") || key.ValueExists("QuietUninstallString"));
  // A placeholder as default folder is replaced by the master's own install location; if that is
  // empty, the master counts as missing.
  if (found && IsMasterPlaceholder(config.DefaultDir)) {
    const lk::String location = key.ReadText("InstallLocation");
    found = !location.IsEmpty();
    if (found) config.DefaultDir = location;
  }
  if (!found) Refuse(FormatMessageText(Message(kMessageMasterMissing), config.MasterName));
}

void CheckSingleInstance() {
  const SetupConfig& config = GlobalSetupConfig();
  if (!config.Flag(kSingleInstance) || g_instanceMutex != nullptr) return;
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kSingleInstanceMutex);
  // Without a mutex there is nothing to compare with; the run goes on.
  if (mutex == nullptr) return;
  // The zero timeout makes this a test, not a wait. WAIT_ABANDONED also grants ownership: the
  // earlier owner ended without releasing the mutex.
  const DWORD wait = ::WaitForSingleObject(mutex, 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    Refuse(Message(kMessageAlreadyRunning), RunOutcome::kAlreadyRunning);
  }
  // Ownership belongs to the calling thread, so this check must run on a thread that lasts as long
  // as the installation.
  g_instanceMutex = mutex;
}

bool UserIsAdministrator() { return lk::win::IsUserAdmin(false); }

}  // namespace sea::win
