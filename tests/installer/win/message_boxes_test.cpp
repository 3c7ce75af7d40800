// The installer's message boxes on a real desktop: button captions from the
// message table, the caption rules, centring, and the automatic-mode rules.
// A watcher thread finds the box of this process, reads it and presses a
// button, so the box function runs exactly as in the engine.
#include "installer/win/MessageBoxes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/win/WinApi.h"
#include "installer/MessageTable.h"
#include "installer/OptionBits.h"
#include "installer/SetupConfig.h"
#include "tests/core/win/BoxWatcher.h"

namespace sea::win {
namespace {

using lk::test::SeenBox;
using lk::test::WithWatcher;

// SetUp loads a German table, so a caption from the table can be told from the system's or a
// built-in one. It also turns automatic mode and all product flags off, since both decide whether
// an error box appears. TearDown empties the table again.
class MessageBoxesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The size must match the count given to Load and reach past 100, the highest index filled
    // here. Entries not set stay empty.
    std::vector<lk::String> texts(102);
    texts[20] = "Frage";
    texts[21] = "Fehler";
    texts[49] = "Abbrechen";
    texts[79] = "Ja";
    texts[80] = "Nein";
    texts[100] = "Nochmal";
    Messages().Load({"Deutsch"}, 102, texts);
    SetupConfig& config = GlobalSetupConfig();
    config.AutomaticMode = false;
    config.ProductFlags = 0;
  }
  void TearDown() override { Messages().Load({}, 0, {}); }
};

TEST_F(MessageBoxesTest, ButtonsCarryTheTableCaptions) {
  struct Case {
    UINT type;
    int press;
    int expected;
    std::map<int, std::string> buttons;
  };
  const Case cases[] = {
      {MB_YESNO, IDNO, IDNO, {{IDYES, "Ja"}, {IDNO, "Nein"}}},
      {MB_YESNO, IDYES, IDYES, {{IDYES, "Ja"}, {IDNO, "Nein"}}},
      {MB_RETRYCANCEL, IDRETRY, IDRETRY, {{IDRETRY, "Nochmal"}, {IDCANCEL, "Abbrechen"}}},
      {MB_YESNOCANCEL, IDCANCEL, IDCANCEL, {{IDYES, "Ja"}, {IDNO, "Nein"}, {IDCANCEL, "Abbrechen"}}},
  };
  for (const Case& c : cases) {
    int pressed = 0;
    // ShowBox does not return until a button is pressed, so the watcher has to press it from its
    // own thread. The result and the captions read from the box are checked afterwards.
    const SeenBox seen = WithWatcher(c.press, [&] { pressed = ShowBox("Text", "Caption", c.type); });
    ASSERT_TRUE(seen.found) << "type " << c.type;
    EXPECT_EQ(c.expected, pressed) << "type " << c.type;
    // A button missing from the box makes at() throw, which fails the test just as a wrong caption
    // does.
    for (const auto& [id, caption] : c.buttons) EXPECT_EQ(caption, seen.buttons.at(id)) << "type " << c.type;
  }
}

TEST_F(MessageBoxesTest, QuestionsReportTheAnswer) {
  // The expected answers alternate, false, true, false, starting from true. Each call has to
  // change the variable, so a value left from the call before cannot pass.
  bool answer = true;
  WithWatcher(IDNO, [&] { answer = AskYesNo("Go on?", "Frage"); });
  EXPECT_FALSE(answer);
  WithWatcher(IDOK, [&] { answer = AskOkCancel("Go on?", "Frage"); });
  EXPECT_TRUE(answer);
  const SeenBox seen = WithWatcher(IDCANCEL, [&] { answer = AskOkCancel("Go on?", "Frage"); });
  EXPECT_FALSE(answer);
  EXPECT_EQ("Frage", seen.caption);
  EXPECT_EQ("Go on?", seen.text);
}

TEST_F(MessageBoxesTest, ErrorBoxCaptionFallsBackToError) {
  SeenBox seen = WithWatcher(IDOK, [] { ErrorBox("Broken"); });
  EXPECT_EQ("Fehler", seen.caption);
  EXPECT_EQ("Broken", seen.text);
  // An empty entry counts as no caption, and the built-in English word takes its place. The next
  // SetUp loads the table anew, so the change stays within this test.
  Messages().SetMessage(21, "");
  seen = WithWatcher(IDOK, [] { ErrorBox("Broken"); });
  EXPECT_EQ("Error", seen.caption);
}

TEST_F(MessageBoxesTest, ErrorBoxRulesForEmptyTextsAndAutomaticMode) {
  struct Case {
    const char* text;
    bool automatic;
    bool errorBoxesFlag;
    bool shown;
  };
  const Case cases[] = {
      {"Broken", false, false, true},
      {"", false, false, false},
      {"Broken", true, false, false},
      {"Broken", true, true, true},
  };
  for (const Case& c : cases) {
    SetupConfig& config = GlobalSetupConfig();
    config.AutomaticMode = c.automatic;
    config.ProductFlags = c.errorBoxesFlag ? (uint64_t{1} << kErrorBoxesInAutomaticMode) : 0;
    // Where no box is expected, the watcher can end just by running out of time, so it gets the
    // shorter limit of 500 instead of 5000.
    const SeenBox seen = WithWatcher(IDOK, [&] { ErrorBox(c.text); }, c.shown ? 5000 : 500);
    EXPECT_EQ(c.shown, seen.found) << "text '" << c.text << "' automatic " << c.automatic << " flag "
                                   << c.errorBoxesFlag;
  }
}

TEST_F(MessageBoxesTest, BoxIsCentredOnItsOwnerOrTheWorkArea) {
  // An owner away from the screen's centre, so that the system's own
  // placement would not pass by chance.
  HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 420, 320, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, owner);
  RECT ownerRect;
  ::GetWindowRect(owner, &ownerRect);
  RECT area;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  struct Case {
    HWND owner;
    RECT around;
  };
  // The popup has no frame, so its rectangle runs from 10 to 430 and from 10 to 330, with its
  // centre at 220, 170. Without an owner, the box is measured against the work area, which leaves
  // out the taskbar. The tolerance of 2 absorbs the rounding of the halved sums.
  const Case cases[] = {{owner, ownerRect}, {nullptr, area}};
  for (const Case& c : cases) {
    const SeenBox seen = WithWatcher(IDOK, [&] { ShowBox("Centre", "Caption", MB_OK, c.owner); });
    ASSERT_TRUE(seen.found);
    EXPECT_NEAR((c.around.left + c.around.right) / 2, (seen.rect.left + seen.rect.right) / 2, 2)
        << (c.owner ? "owner" : "work area");
    EXPECT_NEAR((c.around.top + c.around.bottom) / 2, (seen.rect.top + seen.rect.bottom) / 2, 2)
        << (c.owner ? "owner" : "work area");
  }
  ::DestroyWindow(owner);
}

TEST_F(MessageBoxesTest, SystemCaptionsStayBeforeTheTableIsLoaded) {
  // Undoes the load in SetUp to get back to an empty table, where ShowBox must leave the system's
  // captions alone.
  Messages().Load({}, 0, {});
  const SeenBox seen = WithWatcher(IDNO, [] { ShowBox("Text", "Caption", MB_YESNO); });
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.buttons.at(IDYES).empty());
  EXPECT_NE("Ja", seen.buttons.at(IDYES));
}

}  // namespace
}  // namespace sea::win
