/*
 * Turns a host name into socket addresses, answering from a small shared table of earlier results
 * and asking the system only on a miss. A miss allocates a Lookup that the caller and a helper
 * thread own jointly by reference count, so a caller that times out can leave while the thread is
 * still writing to it. Results enter the table without a port, and each copy handed out gets the
 * requested one. The table is used only under its lock, which is not held during the system call.
 */
#include "net/win/Resolver.h"

#include "net/win/NetLibraries.h"
#include "net/win/Socket.h"

namespace net::win {
namespace {

constexpr int kCacheEntries = 16;

struct CacheEntry {
  lk::String Host;  // lower case
  Endpoint Addresses[kMaxEndpoints];
  // Zero marks an unused slot, which ResolveHost skips whatever Host holds.
  int Count = 0;
};

// The cache is shared by the main thread and the notification thread.
struct Cache {
  Cache() { ::InitializeCriticalSection(&Lock); }
  CRITICAL_SECTION Lock;
  CacheEntry Entries[kCacheEntries];
  int Next = 0;  // the entry replaced next when all are used
  int Lookups = 0;
};

// Built at start-up, before a second thread can exist.
Cache g_cache;

Cache& TheCache() { return g_cache; }

// One look-up, shared by the caller and the helper thread; whoever finishes
// last frees it.
struct Lookup {
  volatile LONG References = 2;
  char Host[256];
  Endpoint Addresses[kMaxEndpoints];
  int Count = 0;
  int Error = 0;
};

void Release(Lookup* lookup) {
  if (::InterlockedDecrement(&lookup->References) == 0) delete lookup;
}

DWORD WINAPI LookupThread(void* parameter) {
  Lookup* lookup = static_cast<Lookup*>(parameter);
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int error = Winsock()->getaddrinfo(lookup->Host, nullptr, &hints, &found);
  if (error == 0) {
    for (addrinfo* a = found; a != nullptr && lookup->Count < kMaxEndpoints; a = a->ai_next) {
      // The length test keeps the copy below within the fixed-size Address.
      if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
      Endpoint& e = lookup->Addresses[lookup->Count++];
      ::memcpy(&e.Address, a->ai_addr, a->ai_addrlen);
      e.Length = static_cast<int>(a->ai_addrlen);
    }
    Winsock()->freeaddrinfo(found);
  }
  // A successful call that gave no usable address becomes an error too, so Error == 0 means at
  // least one address.
  lookup->Error = error != 0 ? error : (lookup->Count == 0 ? WSAHOST_NOT_FOUND : 0);
  // The caller may already have gone, so lookup must not be touched after this.
  Release(lookup);
  return 0;
}

// The port in network byte order (big-endian; Windows runs little-endian).
uint16_t NetworkOrder(uint16_t port) { return static_cast<uint16_t>((port >> 8) | (port << 8)); }

void SetPort(Endpoint& e, uint16_t port) {
  if (e.Address.ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(&e.Address)->sin_port = NetworkOrder(port);
  else reinterpret_cast<sockaddr_in6*>(&e.Address)->sin6_port = NetworkOrder(port);
}

int CopyOut(const Endpoint* from, int count, uint16_t port, Endpoint* out, int capacity) {
  int n = 0;
  for (; n < count && n < capacity; ++n) {
    out[n] = from[n];
    SetPort(out[n], port);
  }
  return n;
}

}  // namespace

int ResolveHost(const lk::String& host, uint16_t port, uint32_t timeLimitMs, Endpoint* out, int capacity) {
  // 255 characters and the terminating null just fill Lookup::Host.
  if (host.IsEmpty() || host.Length() > 255 || !StartWinsock()) {
    SetSocketError(WSAHOST_NOT_FOUND);
    return 0;
  }
  lk::String key = host;
  key.ToLower();
  Cache& cache = TheCache();
  ::EnterCriticalSection(&cache.Lock);
  for (const CacheEntry& entry : cache.Entries) {
    if (entry.Count > 0 && entry.Host == key) {
      // Copied under the lock, because another thread could replace this entry once it is
      // released.
      const int n = CopyOut(entry.Addresses, entry.Count, port, out, capacity);
      ::LeaveCriticalSection(&cache.Lock);
      return n;
    }
  }
  ++cache.Lookups;
  ::LeaveCriticalSection(&cache.Lock);

  Lookup* lookup = new Lookup;
  ::memcpy(lookup->Host, key.c_str(), static_cast<size_t>(key.Length()) + 1);
  lk::win::ScopedHandle thread(::CreateThread(nullptr, 0, LookupThread, lookup, 0, nullptr));
  if (!thread.Valid()) {
    // No thread to spare: resolve here, without the bound (this call drops
    // the thread's reference).
    LookupThread(lookup);
  } else if (::WaitForSingleObject(thread.Get(), timeLimitMs) != WAIT_OBJECT_0) {
    Release(lookup);
    SetSocketError(WSAETIMEDOUT);
    return 0;
  }
  int n = 0;
  if (lookup->Error == 0) {
    ::EnterCriticalSection(&cache.Lock);
    CacheEntry& entry = cache.Entries[cache.Next];
    // Slots are reused in a circle: after 15 comes 0, so a seventeenth stored result replaces the
    // first.
    cache.Next = (cache.Next + 1) % kCacheEntries;
    entry.Host = key;
    // Stored with port 0, so that look-ups of one host for ports 80 and 443 share an entry.
    entry.Count = CopyOut(lookup->Addresses, lookup->Count, 0, entry.Addresses, kMaxEndpoints);
    ::LeaveCriticalSection(&cache.Lock);
    n = CopyOut(lookup->Addresses, lookup->Count, port, out, capacity);
  } else {
    SetSocketError(lookup->Error);
  }
  Release(lookup);
  return n;
}

int SystemLookupCountForTesting() {
  Cache& cache = TheCache();
  ::EnterCriticalSection(&cache.Lock);
  const int n = cache.Lookups;
  ::LeaveCriticalSection(&cache.Lock);
  return n;
}

void ClearResolverCacheForTesting() {
  Cache& cache = TheCache();
  ::EnterCriticalSection(&cache.Lock);
  // A zero count is enough to hide an entry; Next can stay where it is, since any slot may be
  // filled next.
  for (CacheEntry& entry : cache.Entries) entry.Count = 0;
  cache.Lookups = 0;
  ::LeaveCriticalSection(&cache.Lock);
}

}  // namespace net::win
