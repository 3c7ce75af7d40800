#include <gtest/gtest.h>

#include "installer/DeploymentExit.h"

namespace sea {
namespace {

TEST(DeploymentExit, EveryOutcomeHasItsCodeAndTheWrittenCodeStaysByDefault) {
  const struct {
    RunOutcome Outcome;
    int Code;
  } rows[] = {
      {RunOutcome::kSucceeded, 0},          {RunOutcome::kRestartNeeded, 3010}, {RunOutcome::kRestartStarted, 1641},
      {RunOutcome::kCancelled, 1602},       {RunOutcome::kFailed, 1603},        {RunOutcome::kWrongSystem, 1633},
      {RunOutcome::kNotAdministrator, 740}, {RunOutcome::kAlreadyRunning, 1618}, {RunOutcome::kDamaged, 1620},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DeploymentExitCode(row.Outcome), row.Code);
    EXPECT_EQ(InstallerExitCode(1, row.Outcome, true), row.Code);
    EXPECT_EQ(InstallerExitCode(1, row.Outcome, false), 1);
  }
}

TEST(DeploymentExit, RestartRules) {
  using A = RestartAction;
  // written action, /norestart, deployment codes, automatic mode -> action
  const struct {
    A Written;
    bool NoRestart, Deployment, Automatic;
    A Expected;
  } rows[] = {
      {A::kRestartNow, false, false, true, A::kRestartNow},  // the written rule
      {A::kRestartNow, true, false, true, A::kNone},         // /norestart whatever the option says
      {A::kRestartNow, false, true, true, A::kNone},         // the tool restarts, not the installer
      {A::kAsk, false, true, true, A::kNone},                // no question in an automatic run
      {A::kAsk, false, true, false, A::kAsk},                // a person may still choose
      {A::kAsk, true, false, false, A::kNone},               // /norestart does not ask
      {A::kNone, false, true, false, A::kNone},
  };
  for (const auto& row : rows)
    EXPECT_EQ(AdjustRestartAction(row.Written, row.NoRestart, row.Deployment, row.Automatic), row.Expected);

  EXPECT_EQ(InstallationOutcome(false, false, false), RunOutcome::kSucceeded);
  EXPECT_EQ(InstallationOutcome(false, true, false), RunOutcome::kRestartNeeded);
  EXPECT_EQ(InstallationOutcome(false, true, true), RunOutcome::kRestartStarted);
  // A failed step wins over the restart: the tool must see the failure.
  EXPECT_EQ(InstallationOutcome(true, true, false), RunOutcome::kFailed);
}

}  // namespace
}  // namespace sea
