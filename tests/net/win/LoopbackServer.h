// A small TCP server on 127.0.0.1 for the client tests: it accepts
// connections on its own thread, records what each request sent, and answers
// as the test tells it - canned bytes, silence, or a SOCKS hand-shake first.
#pragma once

#include "core/win/WinApi.h"

#include <string>
#include <vector>

namespace nettest {

class LoopbackServer {
 public:
  enum class Socks { kNone, kSocks4a, kSocks5 };

  /// `reply` is sent after a whole request arrived (headers and the body
  /// its Content-Length announces); with `silent` the connection then stays
  /// open without another word until the server stops.
  LoopbackServer(std::string reply, bool silent = false, Socks socks = Socks::kNone)
      : reply_(std::move(reply)), silent_(silent), socks_(socks) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ::ntohs(address.sin_port);
    ::listen(listener_, 4);
    stop_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~LoopbackServer() {
    ::SetEvent(stop_);
    ::closesocket(listener_);
    ::WaitForSingleObject(thread_, 10000);
    ::CloseHandle(thread_);
    ::CloseHandle(stop_);
  }

  unsigned short Port() const { return port_; }
  std::string Address(const char* path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  /// Waits for the server thread to finish its connections, then returns
  /// every request received (bytes after any SOCKS hand-shake).
  const std::vector<std::string>& Requests() {
    ::WaitForSingleObject(idle_, 5000);
    return requests_;
  }
  /// The SOCKS messages received (greeting and connect).
  const std::string& SocksBytes() const { return socks_bytes_; }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<LoopbackServer*>(self)->Serve();
    return 0;
  }

  static bool ReadSome(SOCKET s, std::string& into, size_t want) {
    char buffer[4096];
    while (into.size() < want) {
      const int got = ::recv(s, buffer, sizeof buffer < want - into.size() ? sizeof buffer : static_cast<int>(want - into.size()), 0);
      if (got <= 0) return false;
      into.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  bool Handshake(SOCKET s) {
    std::string in;
    if (socks_ == Socks::kSocks5) {
      if (!ReadSome(s, in, 3)) return false;
      ::send(s, "\x05\x00", 2, 0);
      if (!ReadSome(s, in, 3 + 5)) return false;
      const size_t total = 3 + 4 + 1 + static_cast<unsigned char>(in[3 + 4]) + 2;
      if (!ReadSome(s, in, total)) return false;
      ::send(s, "\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x50", 10, 0);
    } else {
      // Up to the user name's terminator, then the host name's.
      int zeros = 0;
      char c;
      while (zeros < 2 && ::recv(s, &c, 1, 0) == 1) {
        in.push_back(c);
        if (in.size() > 8 && c == '\0') ++zeros;
      }
      ::send(s, "\x00\x5A\x00\x00\x00\x00\x00\x00", 8, 0);
    }
    socks_bytes_ = in;
    return true;
  }

  void Serve() {
    for (;;) {
      SOCKET s = ::accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) break;
      ::ResetEvent(idle_);
      if (socks_ == Socks::kNone || Handshake(s)) {
        std::string request;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t want = 0;
        while (headerEnd == std::string::npos || request.size() < want) {
          const int got = ::recv(s, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          request.append(buffer, static_cast<size_t>(got));
          if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
            want = headerEnd + 4;
            const size_t length = request.find("Content-Length: ");
            if (length != std::string::npos && length < headerEnd) want += std::stoul(request.substr(length + 16));
          }
        }
        // The form adds a line end after the announced body; take it too.
        ::Sleep(50);
        u_long pending = 0;
        ::ioctlsocket(s, FIONREAD, &pending);
        if (pending > 0 && pending < sizeof buffer) {
          const int got = ::recv(s, buffer, static_cast<int>(pending), 0);
          if (got > 0) request.append(buffer, static_cast<size_t>(got));
        }
        requests_.push_back(request);
        if (!reply_.empty()) ::send(s, reply_.data(), static_cast<int>(reply_.size()), 0);
        if (silent_) ::WaitForSingleObject(stop_, INFINITE);
      }
      ::shutdown(s, SD_SEND);
      ::closesocket(s);
      ::SetEvent(idle_);
    }
    ::SetEvent(idle_);
  }

  std::string reply_;
  bool silent_;
  Socks socks_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  HANDLE stop_ = nullptr;
  HANDLE idle_ = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE thread_ = nullptr;
  std::vector<std::string> requests_;
  std::string socks_bytes_;
};

}  // namespace nettest
