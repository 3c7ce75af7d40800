// The messages of a SOCKS proxy without authentication: version 4a (the
// proxy resolves the host name) and version 5 with the "no authentication"
// method. The socket layer sends and reads them; the bytes are composed and
// checked here.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace net {

enum class ProxyKind { kNone, kSocks4a, kSocks5 };

/// SOCKS4a CONNECT: version 4, command 1, port, an address of 0.0.0.x (or
/// the IPv4 address itself when the host is one), an empty user name, and
/// the host name. False when the host name is empty or longer than 255.
bool ComposeSocks4aConnect(const lk::String& host, uint16_t port, lk::String& message);
/// The proxy's 8-byte answer; true when it granted the connection (0x5A).
bool Socks4aGranted(const uint8_t* reply, int32_t length);

/// SOCKS5 greeting offering the one method "no authentication".
lk::String ComposeSocks5Greeting();
/// The 2-byte method choice: true only for version 5, method 0.
bool Socks5MethodAccepted(const uint8_t* reply, int32_t length);
/// SOCKS5 CONNECT by domain name (address type 3), or by IPv4 address
/// (type 1) when the host is one. False for an empty or over-long name.
bool ComposeSocks5Connect(const lk::String& host, uint16_t port, lk::String& message);
/// How many bytes the CONNECT reply has once its first 5 are known (the
/// length depends on the address type); -1 for a malformed head.
int32_t Socks5ReplyLength(const uint8_t* head, int32_t length);
/// True when the complete reply grants the connection (version 5, reply 0).
bool Socks5Granted(const uint8_t* reply, int32_t length);

/// True with the four bytes when the text is a dotted IPv4 address.
bool ParseIpv4(const lk::String& text, uint8_t address[4]);

}  // namespace net
