#include "net/Url.h"

#include <gtest/gtest.h>

#include "net/HttpRequest.h"

namespace {

struct Accepted {
  const char* text;
  bool secure;
  const char* host;
  uint16_t port;
  const char* target;
  const char* hostHeader;
};

TEST(Url, AcceptedAddresses) {
  const Accepted cases[] = {
      {"http://example.com", false, "example.com", 80, "/", "example.com"},
      {"HTTP://Example.COM/", false, "Example.COM", 80, "/", "Example.COM"},
      {"https://example.com/a/b.php?x=1&y=2", true, "example.com", 443, "/a/b.php?x=1&y=2", "example.com"},
      {"http://127.0.0.1:8080/notify?v=1.2", false, "127.0.0.1", 8080, "/notify?v=1.2", "127.0.0.1:8080"},
      {"http://host?q", false, "host", 80, "/?q", "host"},
      {"http://host/page#part", false, "host", 80, "/page", "host"},
      {"http://[::1]:81/x", false, "::1", 81, "/x", "[::1]:81"},
      {"http://my_host.local:65535", false, "my_host.local", 65535, "/", "my_host.local:65535"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    net::Url url;
    ASSERT_TRUE(net::ParseUrl(c.text, url));
    EXPECT_EQ(url.Secure, c.secure);
    EXPECT_STREQ(url.Host.c_str(), c.host);
    EXPECT_EQ(url.Port, c.port);
    EXPECT_STREQ(url.Target.c_str(), c.target);
    EXPECT_STREQ(net::HostHeader(url).c_str(), c.hostHeader);
  }
}

TEST(Url, RefusedAddresses) {
  const char* cases[] = {
      "",
      "ftp://example.com/",
      "example.com/path",
      "http://",
      "http:///path",
      "http://:80/",
      "http://user:secret@example.com/",   // user information
      "http://evil.com@good.com/",
      "http://host:0/",
      "http://host:65536/",
      "http://host:/",
      "http://host:8o/",
      "http://host/a b",                    // a space would split the request line
      "http://host/a\r\nX-Injected: 1",
      "http://host/\x01",
      "http://ho st/",
      "http://[::1/",
      "http://[]/",
      "http://[fe80::1%eth0]/",
      "http://h\xC3\xA9.com/",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    net::Url url;
    url.Host = "unchanged";
    EXPECT_FALSE(net::ParseUrl(text, url));
    EXPECT_STREQ(url.Host.c_str(), "unchanged");
  }
}

TEST(Url, GetRequestText) {
  net::Url url;
  ASSERT_TRUE(net::ParseUrl("http://127.0.0.1:8080/n?v=2.0", url));
  EXPECT_STREQ(net::ComposeGetRequest(url).c_str(),
               "GET /n?v=2.0 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: Brisolt Setup\r\n"
               "Connection: close\r\n\r\n");
  EXPECT_TRUE(net::LooksLikeHttp("HTTPS://x"));
  EXPECT_FALSE(net::LooksLikeHttp("ftp://x"));
}

}  // namespace
