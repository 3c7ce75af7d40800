/*
 * Takes a firewall text apart into rows, a row into its four fields, and a parsed row into the
 * firewall calls it stands for. The functions share no state and form a chain: a string from
 * FirewallTextRows goes to ParseFirewallRow, and the FirewallRow it fills goes to
 * FirewallRequests. A row keeps its line end until it is parsed, where only the copy that gets
 * split is trimmed.
 */
#include "installer/FirewallRows.h"

#include "core/NumberParse.h"
#include "core/TextSearch.h"

namespace sea {

std::vector<lk::String> FirewallTextRows(const lk::String& text) {
  std::vector<lk::String> rows;
  const int32_t length = text.Length();
  int32_t start = 0;
  while (start < length) {
    int32_t end = start;
    while (end < length && text.At(end) != '\r' && text.At(end) != '\n') ++end;
    if (end < length) {
      // Keeping the first byte tells a CR LF pair from two equal line ends: "a\n\nb" gives three
      // rows, "a\r\nb" gives two.
      const uint8_t first = text.At(end);
      ++end;
      // A pair of different line-end bytes counts as one line end.
      if (end < length && (text.At(end) == '\r' || text.At(end) == '\n') && text.At(end) != first) ++end;
    }
    rows.push_back(lk::Substring(text, start, end - start));
    start = end;
  }
  return rows;
}

bool ParseFirewallRow(const lk::String& rowText, FirewallRow& row) {
  lk::String content = rowText;
  content.TrimTrailing("\r\n");
  std::vector<lk::String> fields;
  lk::Split(content, fields, ";", lk::kSplitKeepEmpty);
  // On failure `row` is left as the caller passed it.
  if (fields.size() != 4) return false;
  row = FirewallRow();
  row.Text = rowText;
  row.Target = fields[0];
  row.Name = fields[1];
  row.Options = fields[3];
  row.IsPort = !row.Target.IsEmpty() && row.Target.FindFirstNotOf("0123456789") < 0;
  int32_t cursor = 0;
  if (row.IsPort) {
    const uint64_t port = lk::ParseUnsigned64(row.Target, cursor);
    // A larger number is clamped, not wrapped: 4294967297 becomes 4294967295 rather than 1.
    row.Port = port > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(port);
  }
  cursor = 0;
  row.Protocols = static_cast<uint32_t>(lk::ParseInteger(fields[2], cursor));
  row.Keep = row.Options.FindByte('1') >= 0;
  return true;
}

std::vector<FirewallRequest> FirewallRequests(const FirewallRow& row) {
  std::vector<FirewallRequest> requests;
  if (!row.IsPort) {
    FirewallRequest request;
    request.Program = row.Target;
    request.Name = row.Name;
    requests.push_back(request);
    return requests;
  }
  const struct {
    uint32_t Bit;
    int32_t Protocol;
  } kProtocols[] = {{kFirewallTcpBit, kProtocolTcp}, {kFirewallUdpBit, kProtocolUdp}};
  for (const auto& protocol : kProtocols) {
    // Protocols 3 yields a TCP request and then a UDP one; with neither bit set the list stays
    // empty.
    if ((row.Protocols & protocol.Bit) == 0) continue;
    FirewallRequest request;
    request.IsPort = true;
    request.Port = row.Port;
    request.Protocol = protocol.Protocol;
    request.Name = row.Name;
    requests.push_back(request);
  }
  return requests;
}

}  // namespace sea
