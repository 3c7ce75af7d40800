/*
 * Splits an absolute http or https address into host, port and request target, and writes the host
 * back out for a Host header. ParseUrl moves through the text by index: the scheme, the authority
 * up to the first '/', '?' or '#', the host and port within it, then the target. It fills a local
 * Url and copies it out only on success, so a refused address leaves the caller's Url as it was.
 */
#include "net/Url.h"

namespace net {
namespace {

bool IsAllowedByte(uint8_t b) { return b > 0x20 && b < 0x7F; }

bool IsHostByte(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_';
}

bool ParsePort(const char* text, int32_t length, uint16_t& port) {
  // At most five digits keep the value under 100000, so it cannot overflow before the range check.
  // Leading zeros count: "00080" is port 80, "000080" is refused.
  if (length < 1 || length > 5) return false;
  uint32_t value = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool ParseUrl(const lk::String& text, Url& url) {
  for (int32_t i = 0; i < text.Length(); ++i)
    if (!IsAllowedByte(text.At(i))) return false;
  Url parsed;
  int32_t pos;
  if (text.BeginsWith("http://", true)) {
    pos = 7;
  } else if (text.BeginsWith("https://", true)) {
    parsed.Secure = true;
    pos = 8;
  } else {
    return false;
  }
  const char* s = text.c_str();
  const int32_t n = text.Length();
  int32_t authorityEnd = pos;
  while (authorityEnd < n && s[authorityEnd] != '/' && s[authorityEnd] != '?' && s[authorityEnd] != '#')
    ++authorityEnd;
  // User information would let an address show one host and reach another.
  for (int32_t i = pos; i < authorityEnd; ++i)
    if (s[i] == '@') return false;

  int32_t hostEnd;
  // The bracketed form is taken first, since the colons of an IPv6 address would otherwise be read
  // as the start of a port.
  if (pos < authorityEnd && s[pos] == '[') {
    int32_t close = pos + 1;
    while (close < authorityEnd && s[close] != ']') ++close;
    if (close >= authorityEnd || close == pos + 1) return false;
    for (int32_t i = pos + 1; i < close; ++i) {
      const char c = s[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    parsed.Host.Assign(s + pos + 1, close - pos - 1);
    hostEnd = close + 1;
  } else {
    hostEnd = pos;
    while (hostEnd < authorityEnd && s[hostEnd] != ':') ++hostEnd;
    if (hostEnd == pos) return false;
    for (int32_t i = pos; i < hostEnd; ++i)
      if (!IsHostByte(static_cast<uint8_t>(s[i]))) return false;
    parsed.Host.Assign(s + pos, hostEnd - pos);
  }
  // Whatever follows the host must be a complete port: "[::1]x" fails on the missing colon, and
  // "host:" fails because ParsePort gets a length of 0.
  if (hostEnd < authorityEnd) {
    if (s[hostEnd] != ':' || !ParsePort(s + hostEnd + 1, authorityEnd - hostEnd - 1, parsed.Port)) return false;
    parsed.ExplicitPort = true;
  } else {
    parsed.Port = parsed.Secure ? 443 : 80;
  }

  int32_t targetEnd = authorityEnd;
  while (targetEnd < n && s[targetEnd] != '#') ++targetEnd;
  if (authorityEnd < targetEnd && s[authorityEnd] == '/') {
    parsed.Target.Assign(s + authorityEnd, targetEnd - authorityEnd);
  } else {
    parsed.Target = "/";
    if (authorityEnd < targetEnd) parsed.Target.Append(s + authorityEnd, targetEnd - authorityEnd);
  }
  url = parsed;
  return true;
}

lk::String HostHeader(const Url& url) {
  lk::String host;
  // ParseUrl lets a colon into Host only through the bracketed form, so a colon here means the
  // brackets have to be put back.
  if (url.Host.FindByte(':') >= 0) {
    host = "[";
    host.Append(url.Host);
    host.AppendChar(']');
  } else {
    host = url.Host;
  }
  if (url.ExplicitPort) host.AppendFormat(":%u", static_cast<unsigned>(url.Port));
  return host;
}

bool LooksLikeHttp(const lk::String& text) { return text.BeginsWith("http", true); }

}  // namespace net
