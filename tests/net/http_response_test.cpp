#include "net/HttpResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using State = net::HttpResponseParser::State;

// Feeds the response in pieces of `step` bytes, then ends the connection
// when `close` is set.
void FeedAll(net::HttpResponseParser& parser, const std::string& bytes, size_t step, bool close) {
  size_t pos = 0;
  while (pos < bytes.size() && !parser.Done() && !parser.Failed()) {
    const size_t n = std::min(step, bytes.size() - pos);
    const int32_t used = parser.Feed(bytes.data() + pos, static_cast<int32_t>(n));
    pos += static_cast<size_t>(used);
    if (used < static_cast<int32_t>(n)) break;
  }
  if (close) parser.Finish();
}

struct Good {
  const char* name;
  std::string bytes;
  bool close;
  int status;
  const char* reason;
  std::string body;
};

TEST(HttpResponse, ReadsWellFormedResponsesInAnyPieces) {
  const Good cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "OK", "hello"},
      {"bare line feeds", "HTTP/1.0 404 Not Found\nContent-Length: 2\n\nno", false, 404, "Not Found", "no"},
      {"no reason", "HTTP/1.1 204\r\n\r\n", false, 204, "", ""},
      {"empty reason", "HTTP/1.1 302 \r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", false, 302, "", ""},
      {"until close", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nall of it", true, 200, "OK", "all of it"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n",
       false, 200, "OK", "hello, world"},
      {"chunked with trailer", "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
       false, 200, "OK", "0123456789"},
      {"chunked beats length",
       "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", false, 200, "OK", "x"},
      {"interim response", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\n!", false, 201,
       "Created", "!"},
      {"equal duplicate lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\nz", false, 200, "OK", "z"},
  };
  for (const Good& c : cases) {
    for (size_t step : {size_t{1}, size_t{3}, size_t{7}, c.bytes.size()}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      net::HttpResponseParser parser;
      FeedAll(parser, c.bytes, step, c.close);
      ASSERT_TRUE(parser.Done()) << parser.Error();
      EXPECT_EQ(parser.Status(), c.status);
      EXPECT_STREQ(parser.Reason().c_str(), c.reason);
      EXPECT_EQ(std::string(parser.Body().c_str(), parser.Body().Length()), c.body);
    }
  }
}

TEST(HttpResponse, HeadersByNameAndLeftoverBytes) {
  net::HttpResponseParser parser;
  const std::string bytes = "HTTP/1.1 200 OK\r\nX-One:  a b \r\nContent-Length: 2\r\n\r\nokEXTRA";
  EXPECT_EQ(parser.Feed(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()) - 5);
  ASSERT_TRUE(parser.Done());
  lk::String value;
  ASSERT_TRUE(parser.Header("x-one", value));
  EXPECT_STREQ(value.c_str(), "a b");
  EXPECT_FALSE(parser.Header("X-On", value));
  EXPECT_EQ(parser.HeaderCount(), 2);
}

TEST(HttpResponse, RefusesMalformedResponses) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not http", "SSH-2.0-OpenSSH\r\n\r\n"},
      {"http 2", "HTTP/2 200 OK\r\n\r\n"},
      {"short status", "HTTP/1.1 20 OK\r\n\r\n"},
      {"letters in status", "HTTP/1.1 2x0 OK\r\n\r\n"},
      {"status glued to reason", "HTTP/1.1 200OK\r\n\r\n"},
      {"header without colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n"},
      {"folded header", "HTTP/1.1 200 OK\r\nA: b\r\n c\r\n\r\n"},
      {"space in name", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n"},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"},
      {"length with junk", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"},
      {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
      {"unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"chunk too long", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n"},
      {"oversized chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1234567890abcdef0\r\n"},
      {"endless line", "HTTP/1.1 200 " + std::string(9000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::HttpResponseParser parser;
    FeedAll(parser, c.bytes, 5, false);
    EXPECT_TRUE(parser.Failed());
    EXPECT_STRNE(parser.Error(), "");
  }
}

TEST(HttpResponse, CutShortByTheConnection) {
  const std::string cases[] = {
      "",
      "HTTP/1.1 200 OK\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    net::HttpResponseParser parser;
    FeedAll(parser, bytes, 4, true);
    EXPECT_TRUE(parser.Failed());
  }
}

TEST(HttpResponse, LimitsHeadersAndKeptBody) {
  std::string many = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i <= net::HttpResponseParser::kMaxHeaders; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  many += "\r\n";
  net::HttpResponseParser headers;
  FeedAll(headers, many, 64, false);
  EXPECT_TRUE(headers.Failed());

  // A large body is read to its end, but only the limit is kept.
  const int32_t size = net::HttpResponseParser::kMaxKeptBody + 1000;
  const std::string big = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
                          std::string(static_cast<size_t>(size), 'b');
  net::HttpResponseParser body;
  FeedAll(body, big, 65536, false);
  ASSERT_TRUE(body.Done());
  EXPECT_EQ(body.BodyLength(), size);
  EXPECT_EQ(body.Body().Length(), net::HttpResponseParser::kMaxKeptBody);
}

}  // namespace
