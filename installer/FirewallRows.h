// The firewall text of the configuration: rows of four ";"-separated
// fields (target, name, protocol bits, options), and the requests to the
// firewall that one row stands for. The installer opens ports and allows
// programs from them; the uninstaller removes what the kept rows name.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

namespace sea {

/// Protocol bits of a port row and the protocol numbers they stand for.
constexpr uint32_t kFirewallTcpBit = 0x1;
constexpr uint32_t kFirewallUdpBit = 0x2;
constexpr int32_t kProtocolTcp = 6;
constexpr int32_t kProtocolUdp = 17;

/// The corrupt-installer code of a row that does not have four fields.
constexpr int kCorruptFirewallRow = 90;

/// Result codes of the firewall calls.
enum FirewallCode : int {
  kFirewallOk = 0,              ///< done, or the exception was there already
  kFirewallNotConnected = 1,
  kFirewallNoManager = 2,
  kFirewallNoPolicy = 3,
  kFirewallNoProfile = 4,
  kFirewallEmptyProgram = 7,    ///< program path or name empty
  kFirewallNoApplications = 8,
  kFirewallNoApplication = 10,
  kFirewallProgramNotSet = 11,
  kFirewallNameNotSet = 12,
  kFirewallNotAdded = 13,
  kFirewallNoPorts = 15,
  kFirewallNoPort = 18,
  kFirewallPortNotSet = 19,
  kFirewallProtocolNotSet = 20,
  kFirewallFault = 27,          ///< a fault inside the firewall calls
};

/// One row, split.
struct FirewallRow {
  lk::String Text;     ///< the row as read, line end included
  lk::String Target;   ///< port number or program path
  lk::String Name;
  lk::String Options;
  bool IsPort = false;      ///< the target is all decimal digits
  uint32_t Port = 0;
  uint32_t Protocols = 0;   ///< field 3 as a number (port rows)
  bool Keep = false;        ///< options hold "1": kept at uninstallation
};

/// The rows of a firewall text, each running to its line end (CR LF, CR,
/// LF or LF CR) with the line end included. A line end at the very end of
/// the text ends the last row; an empty line inside the text is a row.
std::vector<lk::String> FirewallTextRows(const lk::String& text);

/// Splits one row. False when it does not have exactly four fields (the
/// installer treats that as a corrupt payload).
bool ParseFirewallRow(const lk::String& rowText, FirewallRow& row);

/// One call to the firewall.
struct FirewallRequest {
  bool IsPort = false;
  uint32_t Port = 0;
  int32_t Protocol = 0;  ///< kProtocolTcp or kProtocolUdp
  lk::String Program;    ///< program rows: the target as written
  lk::String Name;
};

/// The calls a row stands for: for a port, TCP when bit 0 is set and then
/// UDP when bit 1 is set; for a program, one call.
std::vector<FirewallRequest> FirewallRequests(const FirewallRow& row);

}  // namespace sea
