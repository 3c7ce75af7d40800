/*
 * Checks which address is chosen for an installation outcome and how the version is put into an
 * address.
 */
#include "installer/NotificationRules.h"

#include <gtest/gtest.h>

namespace {

// Only the complete marker in lower case is replaced; without its closing percent sign it stays as
// text. An empty version simply removes the marker.
TEST(NotificationRules, VersionGoesIntoEveryMarker) {
  const struct {
    const char* configured;
    const char* version;
    const char* address;
  } cases[] = {
      {"http://example.com/n?v=%version%", "2.1", "http://example.com/n?v=2.1"},
      {"http://h/%version%/x?v=%version%", "3", "http://h/3/x?v=3"},
      {"http://h/%VERSION%", "3", "http://h/%VERSION%"},  // the marker is written in lower case
      {"http://h/%version", "3", "http://h/%version"},
      {"http://h/%version%", "", "http://h/"},
      {"%version%%version%", "1", "11"},
      {"", "1", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(sea::NotificationAddress(c.configured, c.version).c_str(), c.address);
}

TEST(NotificationRules, OutcomePicksItsAddress) {
  // The position in the array carries the meaning: upgrade, downgrade, reinstall, first. Each text
  // names its own slot, so a mixed-up index shows in the failure output.
  const std::array<lk::String, 4> addresses = {"upgrade", "downgrade", "reinstall", "first"};
  EXPECT_STREQ(sea::OutcomeNotificationAddress(addresses, sea::InstallOutcome::kUpgrade).c_str(), "upgrade");
  EXPECT_STREQ(sea::OutcomeNotificationAddress(addresses, sea::InstallOutcome::kDowngrade).c_str(), "downgrade");
  EXPECT_STREQ(sea::OutcomeNotificationAddress(addresses, sea::InstallOutcome::kReinstall).c_str(), "reinstall");
  EXPECT_STREQ(sea::OutcomeNotificationAddress(addresses, sea::InstallOutcome::kFirst).c_str(), "first");
}

}  // namespace
