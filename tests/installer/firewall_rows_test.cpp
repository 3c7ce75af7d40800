/*
 * Follows firewall settings from text to requests: FirewallTextRows cuts a block into rows,
 * ParseFirewallRow splits a row at its semicolons into target, name, protocols and keep flag, and
 * FirewallRequests turns the row into single calls. Rows keep their line ends, so the parser has
 * to accept them after the last field.
 */
#include "installer/FirewallRows.h"

#include <gtest/gtest.h>

#include <string>

namespace sea {
namespace {

TEST(FirewallText, RowsKeepTheirLineEnds) {
  const std::vector<lk::String> rows = FirewallTextRows("8080;Server;3;0\r\n%InstallDir%\\s.exe;S;0;1\n\n7;x;1;0\n\r");
  // The checks below index the rows, so a wrong count must stop the test.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_STREQ("8080;Server;3;0\r\n", rows[0].c_str());
  EXPECT_STREQ("%InstallDir%\\s.exe;S;0;1\n", rows[1].c_str());
  EXPECT_STREQ("\n", rows[2].c_str());  // an empty line inside the text is a row
  EXPECT_STREQ("7;x;1;0\n\r", rows[3].c_str());  // LF CR is one line end
  EXPECT_STREQ("a;b;1;0", FirewallTextRows("a;b;1;0")[0].c_str());
  EXPECT_EQ(FirewallTextRows("a;b;1;0\r\n").size(), 1u);
  EXPECT_TRUE(FirewallTextRows("").empty());
}

// Exactly three semicolons are needed. The fields themselves may be empty, so ;;; is a row while
// ;; is not.
TEST(FirewallText, OnlyRowsOfFourFieldsAreRead) {
  FirewallRow row;
  const char* refused[] = {"", "\r\n", "8080;Server;3", "8080;Server;3;0;extra", "a", ";;"};
  for (const char* text : refused) EXPECT_FALSE(ParseFirewallRow(text, row)) << '"' << text << '"';
  EXPECT_TRUE(ParseFirewallRow(";;;", row));
  EXPECT_FALSE(row.IsPort);  // an empty target is no port
}

TEST(FirewallText, PortAndProgramRows) {
  struct Case {
    const char* text;
    bool isPort;
    uint32_t port;
    // Bit mask: 1 is TCP, 2 is UDP, 3 is both.
    uint32_t protocols;
    bool keep;
  };
  // For the keep flag, 01 counts as set, while an empty field or a 0 followed by its line end does
  // not.
  const Case cases[] = {
      {"8080;Server;3;0\r\n", true, 8080, 3, false},
      {"8080;Server;1;1", true, 8080, 1, true},
      {"53;DNS;2;01", true, 53, 2, true},
      {"80a;Web;1;0", false, 0, 1, false},  // not all digits: a program path
      {"%InstallDir%\\srv.exe;Server;0;", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FirewallRow row;
    ASSERT_TRUE(ParseFirewallRow(c.text, row));
    EXPECT_STREQ(c.text, row.Text.c_str());
    EXPECT_EQ(row.IsPort, c.isPort);
    // The port is compared for port rows only; a program row promises nothing about it.
    if (c.isPort) EXPECT_EQ(row.Port, c.port);
    EXPECT_EQ(row.Protocols, c.protocols);
    EXPECT_EQ(row.Keep, c.keep);
  }
}

// Each protocol bit yields one request, TCP first. A mask of 0 or 4 has neither bit and yields
// none, whereas a program yields a single request whatever the mask says.
TEST(FirewallText, RequestsOfARow) {
  struct Case {
    const char* text;
    std::string requests;  // one letter per call: T(CP), U(DP), P(rogram)
  };
  const Case cases[] = {
      {"8080;Server;3;0", "TU"}, {"8080;Server;1;0", "T"}, {"8080;Server;2;0", "U"},
      {"8080;Server;0;0", ""},   {"8080;Server;4;0", ""},  {"C:\\srv.exe;Server;3;0", "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FirewallRow row;
    ASSERT_TRUE(ParseFirewallRow(c.text, row));
    std::string seen;
    for (const FirewallRequest& request : FirewallRequests(row)) {
      EXPECT_STREQ("Server", request.Name.c_str());
      if (!request.IsPort) {
        seen += 'P';
        EXPECT_STREQ("C:\\srv.exe", request.Program.c_str());
        continue;
      }
      EXPECT_EQ(request.Port, 8080u);
      // An unknown protocol becomes a question mark, so it fails the comparison instead of
      // vanishing.
      seen += request.Protocol == kProtocolTcp ? 'T' : request.Protocol == kProtocolUdp ? 'U' : '?';
    }
    EXPECT_EQ(seen, c.requests);
  }
}

}  // namespace
}  // namespace sea
