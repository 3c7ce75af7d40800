/*
 * Runs the configured batches in the installation folder, reading the texts and the hidden and log
 * bits from the global configuration at each call. RunInstallSequence calls the three functions
 * before the archive is loaded, after the registration steps and after the log is finished. The
 * upgrade and reinstall batches also depend on the earlier installation that was found.
 */
#include "installer/win/InstallBatches.h"

#include "installer/BatchText.h"
#include "installer/DestinationRules.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "installer/win/AutomaticRoad.h"
#include "installer/win/BatchRunner.h"

namespace sea::win {

namespace {

const char* TitleIf(bool logged, const char* title) { return logged ? title : nullptr; }

}  // namespace

void RunPreInstallationBatches() {
  const SetupConfig& config = GlobalSetupConfig();
  const EarlierInstallation& earlier = TheEarlierInstallation();
  RunBatch(config.InstallDir, config.Flag(kPreBatchHidden), AppendExtraCommands(config.PreInstallBatch, config.ExtraBatch1),
           TitleIf(config.Flag2(kLogPreBatch), "Pre-Installation Batch"));
  if (earlier.Found && earlier.Outcome == InstallOutcome::kUpgrade)
    RunBatch(config.InstallDir, config.Flag(kUpgradeBatchHidden), config.UpgradeBatch,
             TitleIf(config.Flag2(kLogUpgradeBatch), "Upgrade Batch"));
  const bool sameVersionOnly = config.Flag2(kReinstallBatchSameVersionOnly);
  // Not an alternative to the upgrade batch: with the same-version bit clear, an upgrade runs
  // both, upgrade first. With the bit set, only the kReinstall outcome gets here.
  if (earlier.Found && (!sameVersionOnly || earlier.Outcome == InstallOutcome::kReinstall))
    RunBatch(config.InstallDir, config.Flag(kReinstallBatchHidden), config.ReinstallBatch,
             TitleIf(config.Flag2(kLogReinstallBatch), "Reinstall Batch"));
}

void RunPostInstallationBatch() {
  const SetupConfig& config = GlobalSetupConfig();
  RunBatch(config.InstallDir, config.Flag(kPostBatchHidden),
           AppendExtraCommands(config.PostInstallBatch, config.ExtraBatch2),
           TitleIf(config.Flag2(kLogPostBatch), "Post-Installation Batch"));
}

void RunInstallationExitBatch() {
  const SetupConfig& config = GlobalSetupConfig();
  RunBatch(config.InstallDir, config.Flag(kExitBatchHidden),
           AppendExtraCommands(config.InstallExitBatch, config.ExtraBatch3), nullptr);
}

}  // namespace sea::win
