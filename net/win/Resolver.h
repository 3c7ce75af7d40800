// Name resolution through the system (getaddrinfo) with a per-process cache:
// a host asked for twice is looked up once. The look-up runs on a helper
// thread so that the caller's deadline also bounds it; a resolver that hangs
// is left behind with its own copy of the name.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/win/WinApi.h"

namespace net::win {

/// One address to connect to, port included.
struct Endpoint {
  sockaddr_storage Address;
  int Length = 0;
};

constexpr int kMaxEndpoints = 8;

/// Resolves `host` (a name or an IPv4/IPv6 literal) for `port`. Returns the
/// number of addresses written (at most `capacity`), 0 when the name does not
/// resolve or `timeLimitMs` passes first (the Winsock error is then set).
int ResolveHost(const lk::String& host, uint16_t port, uint32_t timeLimitMs, Endpoint* out, int capacity);

/// How many system look-ups were made (the cache's hits do not count).
int SystemLookupCountForTesting();
void ClearResolverCacheForTesting();

}  // namespace net::win
