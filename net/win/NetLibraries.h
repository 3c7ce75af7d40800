// Winsock and WinINet, loaded from the system folder the first time the
// network is used. Most installations never send anything; importing the two
// made every start of the engine map and initialise them and the DLLs they
// need (about 5 ms and 0.8 MB under Wine), and the notification and crash
// report paths are the only users.
#pragma once

#include "core/win/WinApi.h"

namespace net::win {

/// The Winsock functions the HTTP client calls.
struct WinsockCalls {
  int(WSAAPI* WSAStartup)(WORD, LPWSADATA);
  int(WSAAPI* WSACleanup)();
  SOCKET(WSAAPI* socket)(int, int, int);
  int(WSAAPI* closesocket)(SOCKET);
  int(WSAAPI* connect)(SOCKET, const sockaddr*, int);
  int(WSAAPI* ioctlsocket)(SOCKET, long, u_long*);
  int(WSAAPI* getsockopt)(SOCKET, int, int, char*, int*);
  int(WSAAPI* select)(int, fd_set*, fd_set*, fd_set*, const timeval*);
  int(WSAAPI* send)(SOCKET, const char*, int, int);
  int(WSAAPI* recv)(SOCKET, char*, int, int);
  int(WSAAPI* getaddrinfo)(const char*, const char*, const addrinfo*, addrinfo**);
  void(WSAAPI* freeaddrinfo)(addrinfo*);
};

/// The WinINet functions of the system's own connection (proxy settings).
struct InternetCalls {
  HINTERNET(WINAPI* InternetOpenA)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
  BOOL(WINAPI* InternetSetOptionA)(HINTERNET, DWORD, LPVOID, DWORD);
  DWORD(WINAPI* InternetAttemptConnect)(DWORD);
  HINTERNET(WINAPI* InternetOpenUrlA)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
  HINTERNET(WINAPI* InternetConnectA)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
  HINTERNET(WINAPI* HttpOpenRequestA)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
  BOOL(WINAPI* HttpSendRequestA)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
  BOOL(WINAPI* InternetCloseHandle)(HINTERNET);
};

/// Loads ws2_32.dll once (kept for the process); null when it or one of the
/// functions is missing.
const WinsockCalls* Winsock();
/// Loads wininet.dll once (kept for the process); null when it or one of the
/// functions is missing.
const InternetCalls* Internet();

/// The calling thread's last Winsock error, and setting it. Winsock keeps it
/// as the thread's last error (WSAGetLastError reads GetLastError), so these
/// work before Winsock is loaded as well.
int SocketError();
void SetSocketError(int error);

/// FD_ISSET without ws2_32's helper.
bool InSet(SOCKET s, const fd_set& set);

}  // namespace net::win
