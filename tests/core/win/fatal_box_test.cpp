// The library's fatal boxes on a real desktop: a watcher thread finds the
// box of this thread, reads it and presses OK.
#include "core/win/FatalBox.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Fatal.h"
#include "core/win/WinApi.h"
#include "tests/core/win/BoxWatcher.h"

namespace lk::win {
namespace {

using lk::test::SeenBox;
using lk::test::WithWatcher;

TEST(FatalBoxWin, NarrowAndWideCaptions) {
  SetApplicationTitle("Brisolt Test");
  struct Case {
    const char* name;
    bool wide;
    const char* caption;
  } cases[] = {
      {"narrow", false, "FATAL ERROR - Brisolt Test"},
      {"wide", true, "FATAL ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeenBox seen = WithWatcher(IDOK, [&] {
      if (c.wide)
        ShowFatalBoxWide(L"Something impossible");
      else
        ShowFatalBox("Something impossible");
    });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.text, "Something impossible");
  }
  SetApplicationTitle(nullptr);
}

}  // namespace
}  // namespace lk::win
