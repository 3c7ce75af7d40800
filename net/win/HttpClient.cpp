/*
 * Runs one plain HTTP request over one socket, from name lookup to parsed response. HttpExchange
 * creates a single Deadline that the blocking steps share, so time used by one is gone for the
 * next. With a proxy it connects there and lets ThroughProxy finish the hand-shake before the
 * request goes out; from then on both routes run the same code. A failed step ends the exchange
 * with its own result, which FailureOf replaces by a timeout when the thread's socket error says
 * so.
 */
#include "net/win/HttpClient.h"

#include "net/HttpRequest.h"
#include "net/win/NetLibraries.h"
#include "net/win/Resolver.h"
#include "net/win/Socket.h"

namespace net::win {
namespace {

// The error has to be read straight after the failed call: it is the thread's last error, which
// other system calls can overwrite.
HttpResult FailureOf(int error, HttpResult otherwise) {
  return error == WSAETIMEDOUT ? HttpResult::kTimedOut : otherwise;
}

// The proxy hand-shake: afterwards the connection leads to the host.
HttpResult ThroughProxy(Socket& socket, const Url& url, ProxyKind kind, const Deadline& deadline) {
  lk::String message;
  if (kind == ProxyKind::kSocks4a) {
    if (!ComposeSocks4aConnect(url.Host, url.Port, message)) return HttpResult::kBadAddress;
    if (!socket.SendAll(message.c_str(), message.Length(), deadline))
      return FailureOf(SocketError(), HttpResult::kSendFailed);
    uint8_t reply[8];
    if (!socket.ReceiveExactly(reply, 8, deadline)) return FailureOf(SocketError(), HttpResult::kProxyRefused);
    return Socks4aGranted(reply, 8) ? HttpResult::kOk : HttpResult::kProxyRefused;
  }
  const lk::String greeting = ComposeSocks5Greeting();
  // The CONNECT is composed before the greeting is sent, so an unusable host is refused without
  // the proxy having received a byte.
  if (!ComposeSocks5Connect(url.Host, url.Port, message)) return HttpResult::kBadAddress;
  if (!socket.SendAll(greeting.c_str(), greeting.Length(), deadline))
    return FailureOf(SocketError(), HttpResult::kSendFailed);
  // Room for the longest reply, one with a 255-byte name: 262 bytes. An IPv6 reply takes 22, so
  // each length Socks5ReplyLength can return fits.
  uint8_t reply[4 + 1 + 255 + 2];
  if (!socket.ReceiveExactly(reply, 2, deadline)) return FailureOf(SocketError(), HttpResult::kProxyRefused);
  if (!Socks5MethodAccepted(reply, 2)) return HttpResult::kProxyRefused;
  if (!socket.SendAll(message.c_str(), message.Length(), deadline))
    return FailureOf(SocketError(), HttpResult::kSendFailed);
  // Five bytes are enough to learn the length and fewer than the shortest valid reply, which has 8
  // (a one-byte name). The read therefore cannot run into the host's data, and length - 5 below is
  // at least 3.
  if (!socket.ReceiveExactly(reply, 5, deadline)) return FailureOf(SocketError(), HttpResult::kProxyRefused);
  const int32_t length = Socks5ReplyLength(reply, 5);
  if (length < 0) return HttpResult::kProxyRefused;
  // The bound address is not used, but it must be read to its last byte; leftovers would reach the
  // response parser ahead of the status line.
  if (!socket.ReceiveExactly(reply + 5, length - 5, deadline))
    return FailureOf(SocketError(), HttpResult::kProxyRefused);
  return Socks5Granted(reply, length) ? HttpResult::kOk : HttpResult::kProxyRefused;
}

bool HeadersRead(const HttpResponseParser& response) {
  using State = HttpResponseParser::State;
  const State state = response.CurrentState();
  return state != State::kStatusLine && state != State::kHeaders;
}

}  // namespace

const char* HttpResultText(HttpResult result) {
  switch (result) {
    case HttpResult::kOk: return "OK";
    case HttpResult::kBadAddress: return "unusable address";
    case HttpResult::kResolveFailed: return "host name not resolved";
    case HttpResult::kConnectFailed: return "connection failed";
    case HttpResult::kProxyRefused: return "proxy refused the connection";
    case HttpResult::kSendFailed: return "request not sent";
    case HttpResult::kTimedOut: return "timed out";
    case HttpResult::kMalformed: return "malformed response";
    case HttpResult::kClosedEarly: return "connection closed early";
  }
  // Reached only for a value outside the enumeration, since each enumerator returns above.
  return "unknown";
}

// The parser should be a fresh one: if it is already in kDone, the loop below ends before its
// first receive.
HttpResult HttpExchange(const Url& url, const lk::String& request, const HttpOptions& options,
                        HttpResponseParser& response) {
  if (url.Secure) return HttpResult::kBadAddress;
  const Deadline deadline(options.TimeLimitMs);
  const bool proxied = options.Proxy.Kind != ProxyKind::kNone;
  Endpoint addresses[kMaxEndpoints];
  // Through a proxy the proxy resolves the host (SOCKS4a and SOCKS5 by name).
  const int count = proxied ? ResolveHost(options.Proxy.Host, options.Proxy.Port, deadline.Left(), addresses, kMaxEndpoints)
                            : ResolveHost(url.Host, url.Port, deadline.Left(), addresses, kMaxEndpoints);
  if (count == 0) return FailureOf(SocketError(), HttpResult::kResolveFailed);

  Socket socket;
  if (!socket.Connect(addresses, count, deadline)) return FailureOf(SocketError(), HttpResult::kConnectFailed);
  if (proxied) {
    const HttpResult handshake = ThroughProxy(socket, url, options.Proxy.Kind, deadline);
    if (handshake != HttpResult::kOk) return handshake;
  }
  if (!socket.SendAll(request.c_str(), request.Length(), deadline))
    return FailureOf(SocketError(), HttpResult::kSendFailed);

  char buffer[4096];
  // The parser's state is looked at before each receive, so a complete response returns at once,
  // even if the server keeps the connection open.
  for (;;) {
    if (response.Done() || (!options.ReadBody && HeadersRead(response))) return HttpResult::kOk;
    if (response.Failed()) return HttpResult::kMalformed;
    const int32_t got = socket.Receive(buffer, sizeof buffer, deadline);
    if (got < 0) return FailureOf(SocketError(), HttpResult::kClosedEarly);
    // A close by the other side can be the normal end of a body, so the parser decides whether the
    // response is whole.
    if (got == 0) {
      response.Finish();
      return response.Done() ? HttpResult::kOk : HttpResult::kClosedEarly;
    }
    response.Feed(buffer, got);
  }
}

HttpResult HttpGet(const lk::String& address, const HttpOptions& options, HttpResponseParser& response) {
  Url url;
  if (!ParseUrl(address, url)) return HttpResult::kBadAddress;
  // An https address parses but is refused by HttpExchange, so it too comes back as kBadAddress.
  return HttpExchange(url, ComposeGetRequest(url), options, response);
}

}  // namespace net::win
