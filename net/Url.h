// Addresses the HTTP client accepts: "http://" or "https://", a host name,
// an IPv4 address or a bracketed IPv6 address, an optional port and a path
// with an optional query. Anything else is refused rather than guessed at,
// because the parts end up in a request line and a Host header.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace net {

struct Url {
  bool Secure = false;   ///< "https"
  lk::String Host;       ///< without brackets for an IPv6 address
  uint16_t Port = 0;     ///< the explicit port, else 80 or 443
  bool ExplicitPort = false;
  lk::String Target;     ///< path and query, at least "/"; never holds the fragment
};

/// Parses an absolute address. Refused: other schemes, user information
/// ("user@host"), an empty host, a port outside 1-65535, and any byte below
/// 0x21 or above 0x7E (a space or a line end would split the request line).
/// A fragment ("#...") is dropped, as browsers do.
bool ParseUrl(const lk::String& text, Url& url);

/// The Host header's value: the host, bracketed when it is IPv6, with
/// ":port" when the port was written.
lk::String HostHeader(const Url& url);

/// True when the address begins with "http" (letter case ignored): the
/// schemes the own client can try.
bool LooksLikeHttp(const lk::String& text);

}  // namespace net
