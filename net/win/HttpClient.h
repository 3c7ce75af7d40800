// The engine's own HTTP/1.1 client over Winsock: one request per
// connection, plain "http" only (an "https" address is for the system's
// internet functions, which carry the certificate checks), optionally
// through a SOCKS4a or SOCKS5 proxy without authentication. Every step -
// resolution, proxy hand-shake, connect, send, receive - shares one overall
// time limit.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "net/HttpResponse.h"
#include "net/Socks.h"
#include "net/Url.h"

namespace net::win {

struct ProxySettings {
  ProxyKind Kind = ProxyKind::kNone;
  lk::String Host;
  uint16_t Port = 1080;
};

struct HttpOptions {
  uint32_t TimeLimitMs = 10000;
  ProxySettings Proxy;
  /// False: stop once the status line and headers are in (the body is
  /// neither waited for nor read).
  bool ReadBody = true;
};

/// How an exchange ended.
enum class HttpResult {
  kOk,               ///< a complete response (any status)
  kBadAddress,       ///< the address does not parse or is not plain http
  kResolveFailed,    ///< the host (or the proxy) has no address
  kConnectFailed,    ///< refused or unreachable
  kProxyRefused,     ///< the proxy did not grant the connection
  kSendFailed,
  kTimedOut,         ///< the overall limit passed
  kMalformed,        ///< the response broke the protocol
  kClosedEarly,      ///< the connection ended before the response did
};

/// A short English phrase for a result.
const char* HttpResultText(HttpResult result);

/// Sends `request` (a complete request text) to the address's host and
/// reads the response into `response`.
HttpResult HttpExchange(const Url& url, const lk::String& request, const HttpOptions& options,
                        HttpResponseParser& response);

/// GET of an address (see ComposeGetRequest).
HttpResult HttpGet(const lk::String& address, const HttpOptions& options, HttpResponseParser& response);

}  // namespace net::win
