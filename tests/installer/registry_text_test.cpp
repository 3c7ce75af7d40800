/*
 * Follows registry entries from comma-separated text to the bytes of a value. ReadRegistryText
 * splits the text into records of fields, CheckRegistryRecord judges one record, and
 * ConvertRegistryData turns a data field into bytes according to its type. A broken record is
 * still returned, flagged and with its raw text, so that it can be reported without losing the
 * ones after it.
 */
#include "installer/RegistryText.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

// Converted data holds zero bytes, so the length must be passed; a plain C string would end at the
// first of them.
std::string Str(const lk::String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

// A record with an unclosed quote is shown as a marker and its raw text, which lets the tests
// compare good and bad records in one table.
std::vector<std::vector<std::string>> Fields(const char* text) {
  std::vector<std::vector<std::string>> out;
  for (const RegistryTextRecord& r : ReadRegistryText(lk::String(text))) {
    std::vector<std::string> fields;
    for (const lk::String& f : r.Fields) fields.push_back(Str(f));
    if (r.UnclosedQuote) fields = {"<unclosed>", Str(r.Raw)};
    out.push_back(fields);
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(RegistryTextTest, RecordsAndQuoting) {
  // A key alone makes a record of one field. Neither the empty line nor the final line end adds a
  // record.
  EXPECT_EQ(Fields("\\HKLM\\Software\\Acme\r\n\r\n\\HKLM\\Software\\Acme,Path,1,%InstallDir%,0,0\r\n"),
            (Rows{{"\\HKLM\\Software\\Acme"}, {"\\HKLM\\Software\\Acme", "Path", "1", "%InstallDir%", "0", "0"}}));
  // Quoted fields keep commas and line ends; doubled quotes stand for one.
  EXPECT_EQ(Fields("\\HKCU\\K,\"a,b\",1,\"say \"\"hi\"\"\r\nline 2\",0,1"),
            (Rows{{"\\HKCU\\K", "a,b", "1", "say \"hi\"\r\nline 2", "0", "1"}}));
  // Empty fields and a last line without a line end; LF alone ends a record.
  EXPECT_EQ(Fields("k,,1,,0,0\nk2"), (Rows{{"k", "", "1", "", "0", "0"}, {"k2"}}));
  // Lines of blanks are skipped like empty ones.
  EXPECT_EQ(Fields("  \r\n\t\r\nk"), (Rows{{"k"}}));
}

TEST(RegistryTextTest, UnclosedQuoteSpoilsOnlyItsOwnLine) {
  // A quoted field may run over line ends, so the missing quote could swallow the whole rest. The
  // reader instead gives up only the line where the quote opened and continues with k2.
  EXPECT_EQ(Fields("k1,n,1,\"open,0,0\r\nk2,n,1,d,0,0\r\n"),
            (Rows{{"<unclosed>", "k1,n,1,\"open,0,0"}, {"k2", "n", "1", "d", "0", "0"}}));
}

TEST(RegistryTextTest, MarkedTextMarksFieldsBeyondAscii) {
  // The marker at the start of the text is not part of the first field. It is passed on only to
  // fields that need it, so plain ASCII fields stay unmarked. The literal is split before "e"
  // because the hex escape would otherwise take that letter as another digit.
  EXPECT_EQ(Fields("|\\HKCU\\K,Gr\xC3\xBC\xC3\x9F" "e,1,plain,0,0"),
            (Rows{{"\\HKCU\\K", "|Gr\xC3\xBC\xC3\x9F" "e", "1", "plain", "0", "0"}}));
}

struct DataCase {
  uint32_t type;
  const char* data;
  bool ok;
  std::string bytes;
};

TEST(RegistryTextTest, DataByType) {
  // Numbers are stored low byte first: 305419896 is 0x12345678 and becomes 78 56 34 12. A DWORD
  // wraps, so 4294967297, which is 2^32 + 1, gives 1, whereas a QWORD above 2^64 - 1 or with a
  // minus sign is refused. String types gain a terminating zero, but a type without a rule of its
  // own, such as 9, keeps its bytes unchanged.
  const DataCase cases[] = {
      {kRegTypeBinary, "01 ff 10", true, std::string("\x01\xff\x10", 3)},
      {kRegTypeBinary, "", true, ""},
      {kRegTypeBinary, "0A0", false, ""},   // odd digit
      {kRegTypeBinary, "0g", false, ""},
      {kRegTypeDword, "305419896", true, std::string("\x78\x56\x34\x12", 4)},
      {kRegTypeDword, "-1", true, std::string("\xff\xff\xff\xff", 4)},
      {kRegTypeDword, " +7 ", true, std::string("\x07\0\0\0", 4)},
      {kRegTypeDword, "4294967297", true, std::string("\x01\0\0\0", 4)},  // the low 32 bits
      {kRegTypeDword, "12a", false, ""},
      {kRegTypeDword, "", false, ""},
      {kRegTypeQword, "18446744073709551615", true, std::string(8, '\xff')},
      {kRegTypeQword, "18446744073709551616", false, ""},
      {kRegTypeQword, "-1", false, ""},
      {kRegTypeString, "abc", true, std::string("abc\0", 4)},
      {kRegTypeExpand, "%PATH%", true, std::string("%PATH%\0", 7)},
      {9, "raw text", true, "raw text"},
  };
  for (const DataCase& c : cases) {
    lk::String bytes;
    const lk::String data(c.data);
    EXPECT_EQ(c.ok, ConvertRegistryData(c.type, data, bytes)) << c.type << " " << c.data;
    if (c.ok && c.type != kRegTypeMulti) {
      EXPECT_EQ(c.bytes, Str(bytes)) << c.type << " " << c.data;
    }
  }
  lk::String list;
  ASSERT_TRUE(ConvertRegistryData(kRegTypeMulti, lk::String("a\r\nb"), list));
  // Each entry ends in one zero, and one more closes the list. A line end after the last entry
  // adds no empty entry, and empty data gives just the closing zero.
  EXPECT_EQ(std::string("a\0b\0\0", 5), Str(list));
  ASSERT_TRUE(ConvertRegistryData(kRegTypeMulti, lk::String("a\n"), list));
  EXPECT_EQ(std::string("a\0\0", 3), Str(list));
  ASSERT_TRUE(ConvertRegistryData(kRegTypeMulti, lk::String(""), list));
  EXPECT_EQ(std::string("\0", 1), Str(list));
}

TEST(RegistryTextTest, RecordChecks) {
  // The limit applies to one component of the key, not to the whole path: 255 characters pass
  // although the path is longer than that, and 256 fail.
  const std::string longName(256, 'x');
  // A record has either the key alone or all six fields; three are refused. The type must be a
  // number, so "sz" fails, and the data is test-converted, so the odd digit count of "0a0" is
  // found here.
  const struct {
    std::string text;
    RegistryRecordProblem problem;
  } cases[] = {
      {"\\HKLM\\Software\\Acme", RegistryRecordProblem::kNone},
      {"\\HKLM\\Software\\Acme,Path,1,%InstallDir%,0,0", RegistryRecordProblem::kNone},
      {"\\HKLM\\Software\\Acme,Path,1", RegistryRecordProblem::kFieldCount},
      {"\\HKLM\\Software\\Acme,Path,sz,x,0,0", RegistryRecordProblem::kUnknownType},
      {"\\HKLM\\Software\\Acme,Bin,3,0a0,0,0", RegistryRecordProblem::kBadData},
      {"\\HKLM\\Software\\" + longName + ",N,1,d,0,0", RegistryRecordProblem::kKeyTooLong},
      {"\\HKLM\\Software\\" + std::string(255, 'x') + ",N,1,d,0,0", RegistryRecordProblem::kNone},
      {"\\HKLM\\Software\\Acme,N,1,\"d,0,0", RegistryRecordProblem::kUnclosedQuote},
  };
  for (const auto& c : cases) {
    std::vector<RegistryTextRecord> records = ReadRegistryText(lk::String(c.text.c_str()));
    // Stops the test on a wrong count, since records[0] is read next.
    ASSERT_EQ(1u, records.size()) << c.text;
    EXPECT_EQ(c.problem, CheckRegistryRecord(records[0])) << c.text;
  }
  std::vector<RegistryTextRecord> three = ReadRegistryText(lk::String("a,b,c\r\n"));
  EXPECT_EQ("Illegal registry entry: a,b,c\r\n", Str(IllegalRegistryEntryReport(three[0])));
}

// The prefix includes its backslashes, so the rest starts at the first real key name.
TEST(RegistryTextTest, EveryUserPrefixInExactCase) {
  lk::String rest;
  EXPECT_TRUE(SplitEveryUserKey(lk::String("\\HKAU\\Software\\Acme"), rest));
  EXPECT_EQ("Software\\Acme", Str(rest));
  EXPECT_FALSE(SplitEveryUserKey(lk::String("\\hkau\\Software\\Acme"), rest));
  EXPECT_FALSE(SplitEveryUserKey(lk::String("\\HKLM\\Software\\Acme"), rest));
}

}  // namespace
}  // namespace sea
