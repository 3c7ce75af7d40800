// The request texts the client sends. Composition is kept apart from the
// sockets so the exact bytes can be checked without a network.
#pragma once

#include "core/String.h"
#include "net/Url.h"

namespace net {

/// The User-Agent of the engine's own GET requests.
constexpr char kEngineUserAgent[] = "Brisolt Setup";

/// "GET <target> HTTP/1.1", Host, User-Agent, "Connection: close", empty line.
/// The connection is closed after one exchange, so the server need not keep
/// it open and a response without a length still ends.
lk::String ComposeGetRequest(const Url& url, const char* userAgent = kEngineUserAgent);

}  // namespace net
