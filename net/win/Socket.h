// The socket layer of the HTTP client: Winsock started once per process, a
// deadline that every blocking step shares, and a TCP connection whose
// connect, send and receive each give up when the deadline passes.
#pragma once

#include <cstdint>

#include "core/win/WinApi.h"
#include "net/win/Resolver.h"

namespace net::win {

/// Starts Winsock 2.2 once; false when the system has no usable Winsock.
bool StartWinsock();

/// A point in time a fixed number of milliseconds after its creation,
/// measured with the tick counter (its wrap after 49 days is harmless: only
/// differences are used).
class Deadline {
 public:
  explicit Deadline(uint32_t milliseconds) : start_(::GetTickCount()), limit_(milliseconds) {}
  /// Milliseconds left, 0 once the deadline has passed.
  uint32_t Left() const {
    const uint32_t spent = ::GetTickCount() - start_;
    return spent >= limit_ ? 0 : limit_ - spent;
  }
  bool Passed() const { return Left() == 0; }

 private:
  uint32_t start_;
  uint32_t limit_;
};

/// One TCP connection, closed when the object goes. Failures leave the
/// Winsock error set (WSAETIMEDOUT when the deadline passed).
class Socket {
 public:
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { Close(); }

  /// Connects to the first of the addresses that answers before the deadline.
  bool Connect(const Endpoint* addresses, int count, const Deadline& deadline);
  /// Sends every byte.
  bool SendAll(const char* bytes, int32_t length, const Deadline& deadline);
  /// Receives what has arrived: the byte count, 0 when the peer closed the
  /// connection, -1 on an error or when the deadline passed.
  int32_t Receive(char* buffer, int32_t capacity, const Deadline& deadline);
  /// Receives exactly `length` bytes (false on close, error or time-out).
  bool ReceiveExactly(uint8_t* buffer, int32_t length, const Deadline& deadline);
  void Close();
  bool IsOpen() const { return socket_ != INVALID_SOCKET; }

 private:
  bool WaitFor(bool writable, const Deadline& deadline);

  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace net::win
