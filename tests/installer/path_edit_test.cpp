#include "installer/PathEdit.h"

#include <gtest/gtest.h>

namespace sea {
namespace {

struct Case {
  const char16_t* before;
  bool add;
  const char16_t* after;
};

TEST(PathEditTest, SystemPathValue) {
  const std::u16string folder = u"C:\\Program Files\\Acme";
  const Case cases[] = {
      {u"C:\\Windows;C:\\Bin", true, u"C:\\Windows;C:\\Bin;C:\\Program Files\\Acme"},
      {u"C:\\Windows;", true, u"C:\\Windows;C:\\Program Files\\Acme"},
      // Already there, in any case and at any place: nothing changes.
      {u"C:\\Windows;c:\\program files\\ACME;C:\\Bin", true, nullptr},
      {u"C:\\Windows;C:\\Program Files\\Acme", true, nullptr},
      // A longer entry that begins with the folder is another folder.
      {u"C:\\Program Files\\Acme2;C:\\Bin", true, u"C:\\Program Files\\Acme2;C:\\Bin;C:\\Program Files\\Acme"},
      {u"D:\\C:\\Program Files\\Acme;C:\\Bin", true, u"D:\\C:\\Program Files\\Acme;C:\\Bin;C:\\Program Files\\Acme"},
      // Removing: the middle entry with its ";", the last one with the ";" before it.
      {u"C:\\Windows;C:\\Program Files\\Acme;C:\\Bin", false, u"C:\\Windows;C:\\Bin"},
      {u"C:\\Program Files\\Acme;C:\\Bin", false, u"C:\\Bin"},
      {u"C:\\Windows;C:\\PROGRAM FILES\\acme", false, u"C:\\Windows"},
      {u"C:\\Windows;C:\\Bin", false, nullptr},
      {u"C:\\Program Files\\Acme2;C:\\Bin", false, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string value = c.before;
    const bool changed = EditPathValue(value, folder, c.add);
    EXPECT_EQ(c.after != nullptr, changed);
    EXPECT_EQ(std::u16string(c.after ? c.after : c.before), value);
  }
}

TEST(PathEditTest, LongPathRoundTripsByteForByte) {
  // A 3,000-character PATH with expandable entries and odd spacing.
  std::u16string original = u"%SystemRoot%\\system32;%SystemRoot%; C:\\With Space ;";
  while (original.size() < 3000) original += u"C:\\Tools\\Entry" + std::u16string(1, u'a' + original.size() % 26) + u";";
  original += u"Z:\\Last";
  const std::u16string folder = u"C:\\Program Files\\Acme";
  std::u16string value = original;
  ASSERT_TRUE(EditPathValue(value, folder, true));
  EXPECT_FALSE(EditPathValue(value, folder, true));  // added once
  EXPECT_EQ(original.size() + 1 + folder.size(), value.size());
  ASSERT_TRUE(EditPathValue(value, folder, false));
  EXPECT_EQ(original, value);
}

TEST(PathEditTest, Autoexec) {
  const lk::String line = AutoexecPathLine(lk::String("C:\\PROGRA~1\\ACME"));
  EXPECT_TRUE(line == "PATH=%PATH%;C:\\PROGRA~1\\ACME\r\n");
  lk::String text;
  ASSERT_TRUE(EditAutoexecText(text, line, true));  // a missing file gets the one line
  EXPECT_TRUE(text == line);
  text = "@ECHO OFF";
  ASSERT_TRUE(EditAutoexecText(text, line, true));
  EXPECT_TRUE(text == "@ECHO OFF\r\nPATH=%PATH%;C:\\PROGRA~1\\ACME\r\n");
  EXPECT_FALSE(EditAutoexecText(text, line, true));
  text = "@ECHO OFF\r\npath=%path%;c:\\progra~1\\acme\r\nSET X=1\r\n";
  ASSERT_TRUE(EditAutoexecText(text, line, false));
  EXPECT_TRUE(text == "@ECHO OFF\r\nSET X=1\r\n");
  text = "@ECHO OFF\r\nPATH=%PATH%;C:\\PROGRA~1\\ACME";  // the last line without its line end
  ASSERT_TRUE(EditAutoexecText(text, line, false));
  EXPECT_TRUE(text == "@ECHO OFF\r\n");
  EXPECT_FALSE(EditAutoexecText(text, line, false));
  EXPECT_TRUE(AutoexecFailureText(lk::String("C:\\autoexec.bat"), lk::String("C:\\Acme"), false) ==
              "Unable to modify C:\\autoexec.bat.  You will need to manually remove C:\\Acme from the PATH "
              "environment variable.\r\n\r\n");
}

}  // namespace
}  // namespace sea
