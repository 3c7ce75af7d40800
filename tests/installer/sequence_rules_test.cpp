/*
 * Checks two decisions made from plain values: whether to restart, ask or do nothing, and whether
 * to launch a program on exit.
 */
#include "installer/SequenceRules.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

TEST(SequenceRulesTest, RestartDecision) {
  struct Case {
    bool rebootRequired, automatic, askFirst;
    RestartAction action;
  };
  // Without a required reboot the other flags do not matter. Only automatic without askFirst
  // restarts unasked; every other combination leads to the question.
  const Case cases[] = {
      {false, true, false, RestartAction::kNone},
      {false, false, true, RestartAction::kNone},
      {true, true, false, RestartAction::kRestartNow},  // unattended: no question
      {true, true, true, RestartAction::kAsk},
      {true, false, false, RestartAction::kAsk},
      {true, false, true, RestartAction::kAsk},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideRestartAction(c.rebootRequired, c.automatic, c.askFirst), c.action)
        << c.rebootRequired << c.automatic << c.askFirst;
}

TEST(SequenceRulesTest, LaunchOnExitOnlyAfterACleanRun) {
  // All three conditions must hold: there is a command, the error text is empty and the last flag
  // is false. Each line below breaks just one of them.
  EXPECT_TRUE(ShouldLaunchOnExit("app.exe", "", false));
  EXPECT_FALSE(ShouldLaunchOnExit("", "", false));
  EXPECT_FALSE(ShouldLaunchOnExit("app.exe", "Drive Q: is not present.\r\n", false));
  EXPECT_FALSE(ShouldLaunchOnExit("app.exe", "", true));
}

}  // namespace
}  // namespace sea
