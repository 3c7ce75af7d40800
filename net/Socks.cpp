/*
 * Builds and checks the byte messages of a SOCKS4a or SOCKS5 CONNECT without doing any input or
 * output. Version 4a is one request and one fixed-size answer; version 5 needs the greeting and
 * its answer before the CONNECT, whose reply length must be worked out from its head. Both CONNECT
 * composers use ParseIpv4 to choose between sending four address bytes and sending the name.
 */
#include "net/Socks.h"

namespace net {
namespace {

// High byte first, as SOCKS requires: port 1080 (0x0438) goes out as 04 38.
void AppendPort(lk::String& message, uint16_t port) {
  message.AppendByte(static_cast<uint8_t>(port >> 8));
  message.AppendByte(static_cast<uint8_t>(port & 0xFF));
}

}  // namespace

bool ParseIpv4(const lk::String& text, uint8_t address[4]) {
  int part = 0;
  int32_t digits = 0;
  uint32_t value = 0;
  uint8_t out[4] = {};
  for (int32_t i = 0; i <= text.Length(); ++i) {
    // A dot is supplied past the end, so the last part is closed by the same branch as the others.
    const char c = i < text.Length() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + static_cast<uint32_t>(c - '0');
      continue;
    }
    // Testing part before the write below keeps a fifth part, as in "1.2.3.4.5", out of the
    // four-byte array. A trailing dot fails on digits == 0.
    if (c != '.' || digits == 0 || value > 255 || part > 3) return false;
    out[part++] = static_cast<uint8_t>(value);
    digits = 0;
    value = 0;
  }
  if (part != 4) return false;
  for (int i = 0; i < 4; ++i) address[i] = out[i];
  return true;
}

bool ComposeSocks4aConnect(const lk::String& host, uint16_t port, lk::String& message) {
  // The name is ended by a zero byte in this message, so a zero inside it would cut it short.
  if (host.IsEmpty() || host.Length() > 255 || host.FindByte(0) >= 0) return false;
  message.Clear();
  message.AppendByte(4);
  message.AppendByte(1);
  AppendPort(message, port);
  uint8_t address[4];
  const bool literal = ParseIpv4(host, address);
  if (literal) {
    message.Append(address, 4);
  } else {
    // 0.0.0.1: "resolve the name that follows".
    const uint8_t marker[4] = {0, 0, 0, 1};
    message.Append(marker, 4);
  }
  message.AppendByte(0);  // empty user name
  if (!literal) {
    message.Append(host);
    message.AppendByte(0);
  }
  return true;
}

bool Socks4aGranted(const uint8_t* reply, int32_t length) {
  return length == 8 && reply[0] == 0 && reply[1] == 0x5A;
}

lk::String ComposeSocks5Greeting() {
  const uint8_t greeting[3] = {5, 1, 0};
  return lk::String(reinterpret_cast<const char*>(greeting), 3);
}

bool Socks5MethodAccepted(const uint8_t* reply, int32_t length) {
  return length == 2 && reply[0] == 5 && reply[1] == 0;
}

bool ComposeSocks5Connect(const lk::String& host, uint16_t port, lk::String& message) {
  if (host.IsEmpty() || host.Length() > 255 || host.FindByte(0) >= 0) return false;
  message.Clear();
  const uint8_t head[3] = {5, 1, 0};
  message.Append(head, 3);
  uint8_t address[4];
  if (ParseIpv4(host, address)) {
    message.AppendByte(1);
    message.Append(address, 4);
  } else {
    message.AppendByte(3);
    // The length limit above is what lets the name's size fit in this one byte.
    message.AppendByte(static_cast<uint8_t>(host.Length()));
    message.Append(host);
  }
  AppendPort(message, port);
  return true;
}

// Five bytes are needed because the fifth is the name's length for type 3: a 9-byte name gives 4 +
// 1 + 9 + 2 = 16.
int32_t Socks5ReplyLength(const uint8_t* head, int32_t length) {
  if (length < 5 || head[0] != 5 || head[2] != 0) return -1;
  switch (head[3]) {
    case 1: return 4 + 4 + 2;
    case 3: return head[4] == 0 ? -1 : 4 + 1 + head[4] + 2;  // a name of no bytes names nothing
    case 4: return 4 + 16 + 2;
    default: return -1;
  }
}

bool Socks5Granted(const uint8_t* reply, int32_t length) {
  return Socks5ReplyLength(reply, length) == length && reply[1] == 0;
}

}  // namespace net
