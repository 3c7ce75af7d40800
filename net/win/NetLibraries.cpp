/*
 * Loads two system DLLs on first use and hands out tables of their functions. Winsock and Internet
 * each pair a state word with a static table and go through LoadOnce, where one thread fills the
 * table by way of Resolve while others wait. The outcome is final for the process: a failed load
 * is not tried again. The error and set helpers need neither table.
 */
#include "net/win/NetLibraries.h"

namespace net::win {
namespace {

// Fills `table`, a struct of function pointers in the order of `names`, from
// the system DLL `dll`. The module stays loaded for the rest of the process.
bool Resolve(const char* dll, const char* const* names, int count, void* table) {
  HMODULE module = lk::win::LoadSystemLibrary(dll);
  if (module == nullptr) return false;
  // The struct is written as a plain array, so it may hold nothing but function pointers.
  FARPROC* slots = static_cast<FARPROC*>(table);
  for (int i = 0; i < count; ++i) {
    slots[i] = ::GetProcAddress(module, names[i]);
    if (slots[i] == nullptr) return false;
  }
  return true;
}

// Loads once; a thread that loses the race waits for the winner. 0 = not
// tried, 1 = loading, 2 = ready, 3 = not available.
template <typename Table>
const Table* LoadOnce(volatile LONG& state, Table& table, const char* dll, const char* const* names, int count) {
  for (;;) {
    // Stores 1 only if the state was 0 and returns the former value, so exactly one thread sees 0
    // and does the loading.
    const LONG seen = ::InterlockedCompareExchange(&state, 1, 0);
    if (seen == 0) {
      // The table must be filled before the state becomes 2, because other threads use it as soon
      // as they see that value.
      const bool ok = Resolve(dll, names, count, &table);
      ::InterlockedExchange(&state, ok ? 2 : 3);
      return ok ? &table : nullptr;
    }
    if (seen == 2) return &table;
    if (seen == 3) return nullptr;
    ::Sleep(0);
  }
}

const char* const kWinsockNames[] = {"WSAStartup", "WSACleanup", "socket", "closesocket", "connect",
                                     "ioctlsocket", "getsockopt", "select", "send", "recv",
                                     "getaddrinfo", "freeaddrinfo"};
// This checks the count, not the order: two swapped names would still compile and put each
// function in the other's slot.
static_assert(sizeof(kWinsockNames) / sizeof(kWinsockNames[0]) == sizeof(WinsockCalls) / sizeof(FARPROC),
              "one name per Winsock function");

const char* const kInternetNames[] = {"InternetOpenA",    "InternetSetOptionA", "InternetAttemptConnect",
                                      "InternetOpenUrlA", "InternetConnectA",   "HttpOpenRequestA",
                                      "HttpSendRequestA", "InternetCloseHandle"};
static_assert(sizeof(kInternetNames) / sizeof(kInternetNames[0]) == sizeof(InternetCalls) / sizeof(FARPROC),
              "one name per WinINet function");

volatile LONG g_winsockState = 0;
WinsockCalls g_winsock;
volatile LONG g_internetState = 0;
InternetCalls g_internet;

}  // namespace

const WinsockCalls* Winsock() {
  return LoadOnce(g_winsockState, g_winsock, "ws2_32.dll", kWinsockNames,
                  static_cast<int>(sizeof(kWinsockNames) / sizeof(kWinsockNames[0])));
}

const InternetCalls* Internet() {
  return LoadOnce(g_internetState, g_internet, "wininet.dll", kInternetNames,
                  static_cast<int>(sizeof(kInternetNames) / sizeof(kInternetNames[0])));
}

int SocketError() { return static_cast<int>(::GetLastError()); }

void SetSocketError(int error) { ::SetLastError(static_cast<DWORD>(error)); }

bool InSet(SOCKET s, const fd_set& set) {
  // A Windows fd_set is a counted array of sockets, not a bit mask, hence the search; the
  // FD_SETSIZE bound keeps it inside the array.
  for (u_int i = 0; i < set.fd_count && i < FD_SETSIZE; ++i)
    if (set.fd_array[i] == s) return true;
  return false;
}

}  // namespace net::win
