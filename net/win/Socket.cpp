/*
 * Runs TCP connections on non-blocking sockets, so that no step outlasts the caller's deadline.
 * Connect, SendAll and Receive first try the operation and call WaitFor only when Winsock reports
 * that it would block, then try again or read the outcome. ReceiveExactly is a loop over Receive.
 * StartWinsock must have succeeded before a Socket is used, and on failure the reason is left as
 * the Winsock error.
 */
#include "net/win/Socket.h"

#include "net/win/NetLibraries.h"

namespace net::win {
bool StartWinsock() {
  static volatile LONG started = 0;
  // Set only after a successful start-up, so a failed attempt is tried again by the next call.
  if (started != 0) return true;
  const WinsockCalls* ws = Winsock();
  if (ws == nullptr) return false;
  WSADATA data;
  if (ws->WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  // Winsock counts its start-ups, so a second thread that raced here gives
  // its own back.
  if (::InterlockedCompareExchange(&started, 1, 0) != 0) ws->WSACleanup();
  return true;
}

void Socket::Close() {
  if (socket_ != INVALID_SOCKET) {
    Winsock()->closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
}

bool Socket::WaitFor(bool writable, const Deadline& deadline) {
  const uint32_t left = deadline.Left();
  if (left == 0) {
    SetSocketError(WSAETIMEDOUT);
    return false;
  }
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(socket_, &ready);
  FD_SET(socket_, &failed);
  timeval wait;
  wait.tv_sec = static_cast<long>(left / 1000);
  // The remainder goes into microseconds: 2500 ms left gives 2 s and 500000 us.
  wait.tv_usec = static_cast<long>((left % 1000) * 1000);
  // Winsock ignores the first argument. The socket is watched for either reading or writing, and
  // for failure in both cases.
  const int n = Winsock()->select(0, writable ? nullptr : &ready, writable ? &ready : nullptr, &failed, &wait);
  if (n == 0) {
    SetSocketError(WSAETIMEDOUT);
    return false;
  }
  if (n == SOCKET_ERROR) return false;
  if (InSet(socket_, failed)) {
    // A failed non-blocking connect reports here; its reason is the socket's error.
    int error = 0;
    int size = sizeof error;
    Winsock()->getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    SetSocketError(error != 0 ? error : WSAECONNREFUSED);
    return false;
  }
  return true;
}

bool Socket::Connect(const Endpoint* addresses, int count, const Deadline& deadline) {
  // Reported when there is no address to try.
  int lastError = WSAEHOSTUNREACH;
  for (int i = 0; i < count && !deadline.Passed(); ++i) {
    // Drops the socket of the previous failed attempt; a new address may also need another family.
    Close();
    socket_ = Winsock()->socket(addresses[i].Address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
      lastError = SocketError();
      continue;
    }
    // Non-blocking, so that connect, send and receive can be bounded.
    u_long nonBlocking = 1;
    Winsock()->ioctlsocket(socket_, FIONBIO, &nonBlocking);
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&addresses[i].Address);
    if (Winsock()->connect(socket_, address, addresses[i].Length) == 0) return true;
    if (SocketError() == WSAEWOULDBLOCK && WaitFor(true, deadline)) {
      // Being writable does not prove success, so the socket's own error decides.
      int error = 0;
      int size = sizeof error;
      Winsock()->getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
      if (error == 0) return true;
      SetSocketError(error);
    }
    lastError = SocketError();
  }
  Close();
  // Set after Close, which could overwrite the error, and a passed deadline takes precedence over
  // the last address's failure.
  SetSocketError(deadline.Passed() ? WSAETIMEDOUT : lastError);
  return false;
}

bool Socket::SendAll(const char* bytes, int32_t length, const Deadline& deadline) {
  while (length > 0) {
    const int sent = Winsock()->send(socket_, bytes, length, 0);
    if (sent > 0) {
      // A non-blocking send may accept only part: 1000 bytes with 600 taken leaves 400 for the
      // next round.
      bytes += sent;
      length -= sent;
      continue;
    }
    if (sent == SOCKET_ERROR && SocketError() != WSAEWOULDBLOCK) return false;
    if (!WaitFor(true, deadline)) return false;
  }
  return true;
}

int32_t Socket::Receive(char* buffer, int32_t capacity, const Deadline& deadline) {
  for (;;) {
    // Data is tried before the deadline, so bytes that have already arrived are returned even when
    // no time is left.
    const int got = Winsock()->recv(socket_, buffer, capacity, 0);
    if (got >= 0) return got;
    const int error = SocketError();
    // A reset after the response was sent counts as its end.
    if (error == WSAECONNRESET) return 0;
    if (error != WSAEWOULDBLOCK) return -1;
    if (!WaitFor(false, deadline)) return -1;
  }
}

bool Socket::ReceiveExactly(uint8_t* buffer, int32_t length, const Deadline& deadline) {
  while (length > 0) {
    const int32_t got = Receive(reinterpret_cast<char*>(buffer), length, deadline);
    if (got <= 0) {
      // A close before the full length is no success here, and recv sets no error for it, so one
      // is supplied.
      if (got == 0) SetSocketError(WSAECONNRESET);
      return false;
    }
    buffer += got;
    length -= got;
  }
  return true;
}

}  // namespace net::win
