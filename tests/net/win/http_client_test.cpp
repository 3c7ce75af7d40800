#include "net/win/HttpClient.h"

#include <gtest/gtest.h>

#include <string>

#include "net/win/Resolver.h"
#include "tests/net/win/LoopbackServer.h"

namespace {

using net::win::HttpResult;
using nettest::LoopbackServer;

std::string BodyOf(const net::HttpResponseParser& r) { return std::string(r.Body().c_str(), r.Body().Length()); }

TEST(HttpClient, StatusHeadersAndBodies) {
  const struct {
    const char* name;
    std::string reply;
    int status;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Test: yes\r\n\r\nhello", 200, "hello"},
      {"chunked", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n", 201,
       "abcdefg"},
      {"until close", "HTTP/1.0 404 Not Found\r\n\r\nmissing", 404, "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.reply);
    net::HttpResponseParser response;
    ASSERT_EQ(net::win::HttpGet(server.Address("/notify?v=1.0").c_str(), {}, response), HttpResult::kOk);
    EXPECT_EQ(response.Status(), c.status);
    EXPECT_EQ(BodyOf(response), c.body);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET /notify?v=1.0 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                        "\r\nUser-Agent: Brisolt Setup\r\nConnection: close\r\n\r\n");
  }
}

TEST(HttpClient, HeadersOnlyWhenTheBodyIsNotWanted) {
  // The server announces more body than it sends and keeps the connection:
  // a client that waited for the body would run into its time limit.
  LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial", true);
  net::win::HttpOptions options;
  options.ReadBody = false;
  options.TimeLimitMs = 60000;
  net::HttpResponseParser response;
  const DWORD start = ::GetTickCount();
  ASSERT_EQ(net::win::HttpGet(server.Address().c_str(), options, response), HttpResult::kOk);
  EXPECT_LT(::GetTickCount() - start, 30000u);
  EXPECT_EQ(response.Status(), 200);
}

TEST(HttpClient, FailuresAreReported) {
  // Nobody listens on a port that was just given back.
  SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::closesocket(probe);
  net::HttpResponseParser refused;
  EXPECT_EQ(net::win::HttpGet(("http://127.0.0.1:" + std::to_string(::ntohs(address.sin_port)) + "/").c_str(), {},
                              refused),
            HttpResult::kConnectFailed);

  LoopbackServer garbage("SSH-2.0-Nope\r\n\r\n");
  net::HttpResponseParser malformed;
  EXPECT_EQ(net::win::HttpGet(garbage.Address().c_str(), {}, malformed), HttpResult::kMalformed);

  LoopbackServer cut("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this");
  net::HttpResponseParser early;
  EXPECT_EQ(net::win::HttpGet(cut.Address().c_str(), {}, early), HttpResult::kClosedEarly);

  net::HttpResponseParser unusable;
  EXPECT_EQ(net::win::HttpGet("https://127.0.0.1/", {}, unusable), HttpResult::kBadAddress);
  EXPECT_EQ(net::win::HttpGet("http://127.0.0.1/a b", {}, unusable), HttpResult::kBadAddress);
  EXPECT_EQ(net::win::HttpGet("http://no-such-host.invalid/", {}, unusable), HttpResult::kResolveFailed);
}

TEST(HttpClient, SilentServerRunsIntoTheTimeLimit) {
  LoopbackServer server("", true);
  net::win::HttpOptions options;
  options.TimeLimitMs = 1500;
  net::HttpResponseParser response;
  const DWORD start = ::GetTickCount();
  EXPECT_EQ(net::win::HttpGet(server.Address().c_str(), options, response), HttpResult::kTimedOut);
  const DWORD spent = ::GetTickCount() - start;
  // It waited for the answer (the request was sent) and then gave up.
  EXPECT_GE(spent, 1400u);
  EXPECT_LT(spent, 8000u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, ThroughSocksProxies) {
  const struct {
    LoopbackServer::Socks kind;
    net::ProxyKind proxy;
    std::string expected;
  } cases[] = {
      {LoopbackServer::Socks::kSocks5, net::ProxyKind::kSocks5,
       std::string("\x05\x01\x00\x05\x01\x00\x03\x0C" "example.test\x1F\x90", 3 + 7 + 12)},
      {LoopbackServer::Socks::kSocks4a, net::ProxyKind::kSocks4a,
       std::string("\x04\x01\x1F\x90\x00\x00\x00\x01\x00" "example.test\x00", 22)},
  };
  for (const auto& c : cases) {
    LoopbackServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, c.kind);
    net::win::HttpOptions options;
    options.Proxy.Kind = c.proxy;
    options.Proxy.Host = "127.0.0.1";
    options.Proxy.Port = proxy.Port();
    net::HttpResponseParser response;
    // The host name goes to the proxy unresolved: it need not exist here.
    ASSERT_EQ(net::win::HttpGet("http://example.test:8080/x", options, response), HttpResult::kOk);
    EXPECT_EQ(BodyOf(response), "ok");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.SocksBytes(), c.expected);
    EXPECT_EQ(proxy.Requests()[0].substr(0, 42), "GET /x HTTP/1.1\r\nHost: example.test:8080\r\n");
  }
}

TEST(HttpClient, NamesAreResolvedOncePerProcess) {
  net::win::ClearResolverCacheForTesting();
  net::win::Endpoint endpoints[net::win::kMaxEndpoints];
  ASSERT_GT(net::win::ResolveHost("localhost", 80, 10000, endpoints, net::win::kMaxEndpoints), 0);
  ASSERT_GT(net::win::ResolveHost("LOCALHOST", 81, 10000, endpoints, net::win::kMaxEndpoints), 0);
  EXPECT_EQ(net::win::SystemLookupCountForTesting(), 1);
  // The cached addresses take the port of each request.
  const sockaddr_storage& a = endpoints[0].Address;
  const unsigned short port = a.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(a).sin_port
                                                     : reinterpret_cast<const sockaddr_in6&>(a).sin6_port;
  EXPECT_EQ(::ntohs(port), 81);
  EXPECT_EQ(net::win::ResolveHost("no-such-host.invalid", 80, 10000, endpoints, net::win::kMaxEndpoints), 0);
}

}  // namespace
