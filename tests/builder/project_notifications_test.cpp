/*
 * Checks how the notification addresses in [final] and the form data in [crash_report] pass from
 * project text into Project, and which diagnostics they draw. The tests give a few TOML lines to a
 * helper that puts a [product] table in front, then look at the parsed slots or at the messages. A
 * second helper keeps just the messages about addresses, so unrelated warnings cannot upset the
 * counts. Each parse gets its own Diagnostics, because the checks look at everything collected in
 * it.
 */
#include "builder/Project.h"

#include <gtest/gtest.h>

#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

Project Read(const std::string& text, Diagnostics& diagnostics, const TempFolder& folder) {
  return ReadProjectText(folder.Join("p.toml"), "[product]\nname = \"P\"\n" + text, diagnostics);
}

// The diagnostics about addresses (others, such as features this engine does
// not install yet, are not this test's business).
std::vector<std::string> AddressNotes(const Diagnostics& diagnostics) {
  std::vector<std::string> notes;
  for (const Diagnostic& item : diagnostics.Items()) {
    const std::string text = item.Text();
    if (text.find("[final]") != std::string::npos || text.find("[crash_report]") != std::string::npos ||
        text.find("address") != std::string::npos)
      notes.push_back(text);
  }
  return notes;
}

TEST(ProjectNotifications, AddressesByOutcomeAndTheCrashForm) {
  TempFolder folder;
  Diagnostics diagnostics;
  const Project p = Read(
      "[final]\nnotify_upgrade = \"http://h/u?v=%version%\"\nnotify_downgrade = \"http://h/d\"\n"
      "notify_reinstall = \"https://h/r\"\nnotify_install = \"http://h/i\"\nnotify_uninstall = \"http://h/x\"\n"
      "[crash_report]\nurl = \"https://h/formmail.php\"\nsender = \"crash@h\"\nheader = \"X-Route: 2\"\n"
      "maker = \"Maker\"\nlabel = \"Release\"\n",
      diagnostics, folder);
  ASSERT_FALSE(diagnostics.HasErrors());
  EXPECT_TRUE(AddressNotes(diagnostics).empty());
  // The slots go by outcome: 3 upgrade, 4 downgrade, 5 reinstall, 6 install, 7 uninstall.
  // %version% must still be in the stored address, unexpanded.
  EXPECT_EQ(p.FinalActions[3], "http://h/u?v=%version%");
  EXPECT_EQ(p.FinalActions[4], "http://h/d");
  EXPECT_EQ(p.FinalActions[5], "https://h/r");
  EXPECT_EQ(p.FinalActions[6], "http://h/i");
  EXPECT_EQ(p.FinalActions[7], "http://h/x");
  // CrashReport holds url, sender, header, maker and label in this order.
  const std::string crash[5] = {"https://h/formmail.php", "crash@h", "X-Route: 2", "Maker", "Release"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.CrashReport[i], crash[i]);

  // Nothing is requested unless the project says so.
  Diagnostics none;
  const Project bare = Read("", none, folder);
  for (int i = 3; i < 8; ++i) EXPECT_TRUE(bare.FinalActions[i].empty());
  for (const std::string& value : bare.CrashReport) EXPECT_TRUE(value.empty());
}

TEST(ProjectNotifications, EarlierNamesStillWorkWithAWarning) {
  TempFolder folder;
  Diagnostics diagnostics;
  const Project p = Read("[final]\nnotify_success = \"http://h/s\"\n", diagnostics, folder);
  ASSERT_FALSE(diagnostics.HasErrors());
  const std::vector<std::string> notes = AddressNotes(diagnostics);
  ASSERT_EQ(notes.size(), 1u);
  // Searched for rather than compared whole, since the file path comes before the line number. The
  // old key fills the slot of notify_upgrade, index 3.
  EXPECT_NE(notes[0].find(":4: warning: [final] 'notify_success' is read as 'notify_upgrade'"), std::string::npos)
      << notes[0];
  EXPECT_EQ(p.FinalActions[3], "http://h/s");
}

TEST(ProjectNotifications, UnusableAddressesAreErrors) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"[final]\nnotify_install = \"http://user@h/\"\n", ":4: error: 'http://user@h/' is not an http:// or https://"},
      {"[final]\nnotify_uninstall = \"http://h/a b\"\n", ":4: error: the address holds a space"},
      {"[crash_report]\nurl = \"ftp://h/\"\nsender = \"s\"\n", ":4: error: the crash report goes to an http://"},
      {"[crash_report]\nheader = \"A: 1\\r\\nB: 2\"\n", ":4: error: one header line, without a line end"},
      {"[crash_report]\nadress = \"x\"\n", ":4: error: unknown key 'adress' in [crash_report]"},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Diagnostics diagnostics;
    Read(c.text, diagnostics, folder);
    ASSERT_TRUE(diagnostics.HasErrors());
    // Just the first diagnostic counts, so the expected error has to come before anything else the
    // text draws.
    const std::string text = diagnostics.Items().front().Text();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
  Diagnostics warned;
  // A url without a sender is accepted with one warning, not refused as an error.
  Read("[crash_report]\nurl = \"http://h/f\"\n", warned, folder);
  EXPECT_FALSE(warned.HasErrors());
  const std::vector<std::string> notes = AddressNotes(warned);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no \"Inform Us\""), std::string::npos);
}

}  // namespace
}  // namespace builder
