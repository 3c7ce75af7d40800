// Feeds arbitrary text to the readers of the component rows: the firewall
// text of a payload, a "ProductFonts" value and the MSI rows of an
// uninstall data file. Checks what must hold whatever the bytes: the rows
// put back together are the text, a row that reads has its four fields and
// at most two requests, and font lists written again read back the same.
#include <cstddef>
#include <cstdint>

#include "installer/ComponentRows.h"
#include "installer/FirewallRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const lk::String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));

  lk::String joined;
  for (const lk::String& row : sea::FirewallTextRows(text)) {
    if (row.IsEmpty()) __builtin_trap();
    joined.Append(row);
    sea::FirewallRow parsed;
    if (!sea::ParseFirewallRow(row, parsed)) continue;
    const std::vector<sea::FirewallRequest> requests = sea::FirewallRequests(parsed);
    if (requests.size() > 2 || (!parsed.IsPort && requests.size() != 1)) __builtin_trap();
  }
  if (!joined.Equals(text)) __builtin_trap();

  const std::vector<sea::ProductFont> fonts = sea::ParseProductFonts(text);
  lk::String again;
  for (const sea::ProductFont& font : fonts) sea::AppendProductFont(again, font.Name, font.FileName);
  const std::vector<sea::ProductFont> reread = sea::ParseProductFonts(again);
  if (reread.size() != fonts.size()) __builtin_trap();
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (!reread[i].Name.Equals(fonts[i].Name) || !reread[i].FileName.Equals(fonts[i].FileName)) __builtin_trap();
  }

  lk::String path;
  uint32_t level = 0;
  sea::ParseMsiRow(text, path, level);
  return 0;
}
