#include "net/Socks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const lk::String& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST(Socks, Socks4aConnectMessages) {
  lk::String message;
  ASSERT_TRUE(net::ComposeSocks4aConnect("example.com", 8080, message));
  EXPECT_EQ(Bytes(message), std::string("\x04\x01\x1F\x90\x00\x00\x00\x01\x00" "example.com\x00", 21));
  // An IPv4 host goes in the address field and no name follows.
  ASSERT_TRUE(net::ComposeSocks4aConnect("10.1.2.3", 80, message));
  EXPECT_EQ(Bytes(message), std::string("\x04\x01\x00\x50\x0A\x01\x02\x03\x00", 9));
  EXPECT_FALSE(net::ComposeSocks4aConnect("", 80, message));
  EXPECT_FALSE(net::ComposeSocks4aConnect(lk::String(std::string(256, 'a').c_str()), 80, message));

  EXPECT_TRUE(net::Socks4aGranted(U("\x00\x5A\x00\x00\x00\x00\x00\x00"), 8));
  EXPECT_FALSE(net::Socks4aGranted(U("\x00\x5B\x00\x00\x00\x00\x00\x00"), 8));
  EXPECT_FALSE(net::Socks4aGranted(U("\x00\x5A\x00"), 3));
}

TEST(Socks, Socks5Messages) {
  EXPECT_EQ(Bytes(net::ComposeSocks5Greeting()), std::string("\x05\x01\x00", 3));
  EXPECT_TRUE(net::Socks5MethodAccepted(U("\x05\x00"), 2));
  EXPECT_FALSE(net::Socks5MethodAccepted(U("\x05\xFF"), 2));  // no acceptable method
  EXPECT_FALSE(net::Socks5MethodAccepted(U("\x04\x00"), 2));

  lk::String message;
  ASSERT_TRUE(net::ComposeSocks5Connect("host.example", 443, message));
  EXPECT_EQ(Bytes(message), std::string("\x05\x01\x00\x03\x0C" "host.example\x01\xBB", 19));
  ASSERT_TRUE(net::ComposeSocks5Connect("127.0.0.1", 81, message));
  EXPECT_EQ(Bytes(message), std::string("\x05\x01\x00\x01\x7F\x00\x00\x01\x00\x51", 10));

  const struct {
    std::string reply;
    int32_t length;
    bool granted;
  } replies[] = {
      {std::string("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x50", 10), 10, true},
      {std::string("\x05\x00\x00\x03\x03" "abc\x00\x50", 10), 10, true},
      {std::string("\x05\x00\x00\x04", 4) + std::string(16, '\0') + std::string("\x00\x50", 2), 22, true},
      {std::string("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10), 10, false},  // refused
      {std::string("\x05\x00\x00\x09\x00", 5), -1, false},                        // unknown address type
      {std::string("\x05\x00\x00\x03\x00", 5), -1, false},                        // empty name
      {std::string("\x04\x00\x00\x01\x00", 5), -1, false},
  };
  for (const auto& r : replies) {
    EXPECT_EQ(net::Socks5ReplyLength(U(r.reply.data()), static_cast<int32_t>(r.reply.size())), r.length);
    EXPECT_EQ(net::Socks5Granted(U(r.reply.data()), static_cast<int32_t>(r.reply.size())), r.granted);
  }
}

TEST(Socks, Ipv4Literals) {
  uint8_t a[4] = {9, 9, 9, 9};
  EXPECT_TRUE(net::ParseIpv4("192.168.0.255", a));
  EXPECT_EQ(a[0], 192);
  EXPECT_EQ(a[3], 255);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.", "a.b.c.d", "1234.1.1.1", "1.2.3.4 "})
    EXPECT_FALSE(net::ParseIpv4(bad, a)) << bad;
}

}  // namespace
