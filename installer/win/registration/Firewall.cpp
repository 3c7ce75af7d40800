/*
 * Turns firewall rows into open ports and authorised programs over COM, and undoes them from the
 * rows kept for uninstallation. One connection object shared by the functions here holds the
 * manager, policy and profile. ConnectFirewall has to fill it before the port and program
 * functions can work; until then they return kFirewallNotConnected. Each operation is a lambda run
 * through Guarded, which turns a fault into a result code. AddFirewallExceptions and
 * RemoveFirewallExceptions connect, work through their rows and disconnect, also when connecting
 * fails.
 */
#include "installer/win/registration/Firewall.h"

#include <vector>

#include "core/Path.h"
#include "core/win/Com.h"
#include "core/win/FaultGuard.h"
#include "core/win/FileSystem.h"
#include "core/win/WinApi.h"
#include "installer/FirewallRows.h"
#include "installer/InstallRun.h"
#include "installer/UninstallRecords.h"
#include "installer/win/Payload.h"
#include "installer/win/VariableValues.h"
#include "installer/win/registration/FirewallClasses.h"

namespace sea::win {

namespace {

using firewall::kApplicationClass;
using firewall::kApplicationInterface;
using firewall::kManagerClass;
using firewall::kManagerInterface;
using firewall::kOpenPortClass;
using firewall::kOpenPortInterface;
using lk::win::ComRef;

/// A BSTR of a path or name, in the wide form the firewall takes.
class ScopedBstr {
public:
  explicit ScopedBstr(const lk::String &text)
      : wide_(lk::WidePathOf(text)),
        b_(wide_.WideW(), static_cast<unsigned>(wide_.WideLength())) {}
  BSTR Get() const { return b_.Get(); }

private:
  // Has to stay declared before b_: members are initialised in the order of declaration, and b_ is
  // built from this text's buffer and length.
  lk::String wide_;
  lk::win::ScopedBstr b_;
};

// Profile is obtained last, through the other two, so a filled Profile is what the functions below
// take as the sign of a complete connection.
struct FirewallConnection {
  ComRef<INetFwMgr> Manager;
  ComRef<INetFwPolicy> Policy;
  ComRef<INetFwProfile> Profile;
};

// Created at the first call and kept until the process ends; DisconnectFirewall empties it but
// does not destroy it, so a later ConnectFirewall can fill it again.
FirewallConnection &Connection() {
  static FirewallConnection connection;
  return connection;
}

// Runs one firewall operation inside a fault guard; a fault gives 27.
template <typename Operation> int Guarded(Operation &operation) {
  // Replaced only once the operation has returned, so the fault code stands until there is a real
  // result.
  int code = kFirewallFault;
  auto call = [&] { code = operation(); };
  if (lk::win::RunGuardedCall(call) == lk::win::GuardResult::kFaulted)
    return kFirewallFault;
  return code;
}

// Every value other than kProtocolUdp becomes TCP; there is no error for an unknown protocol
// number.
NET_FW_IP_PROTOCOL ProtocolOf(int32_t protocol) {
  return protocol == kProtocolUdp ? NET_FW_IP_PROTOCOL_UDP
                                  : NET_FW_IP_PROTOCOL_TCP;
}

// The program path of a row: variables expanded, taken from the
// installation folder when relative.
lk::String ProgramPath(const lk::String &target,
                       const lk::String &installFolder) {
  // ExpandVariables changes its argument, hence the copy. Expansion comes before resolving because
  // the value of a variable can decide whether the path is relative at all.
  lk::String path = target;
  ExpandVariables(path);
  return lk::ResolvePath(path, installFolder);
}

} // namespace

int ConnectFirewall() {
  // Every return is cast to int so that the lambda has a single return type, the one Guarded
  // stores; the other operations do the same.
  auto connect = [] {
    FirewallConnection &c = Connection();
    // A second call after a success keeps the existing connection. After a failure Profile is
    // empty, so the whole chain is built anew.
    if (c.Profile)
      return static_cast<int>(kFirewallOk);
    if (FAILED(::CoCreateInstance(kManagerClass, nullptr, CLSCTX_INPROC_SERVER,
                                  kManagerInterface, c.Manager.OutVoid())))
      return static_cast<int>(kFirewallNoManager);
    // A success code alone is not enough: a null policy would be dereferenced in the next step, so
    // it counts as a failure too.
    if (FAILED(c.Manager->get_LocalPolicy(c.Policy.Out())) || !c.Policy)
      return static_cast<int>(kFirewallNoPolicy);
    if (FAILED(c.Policy->get_CurrentProfile(c.Profile.Out())) || !c.Profile)
      return static_cast<int>(kFirewallNoProfile);
    return static_cast<int>(kFirewallOk);
  };
  return Guarded(connect);
}

void DisconnectFirewall() {
  FirewallConnection &c = Connection();
  // Releases in the reverse order of connecting. This also serves a half-built connection, for
  // example a manager whose policy could not be read, and it is guarded because releasing runs
  // code of the firewall's own library.
  auto release = [&] {
    c.Profile.Reset();
    c.Policy.Reset();
    c.Manager.Reset();
  };
  lk::win::RunGuardedCall(release);
}

int OpenFirewallPort(uint32_t port, int32_t protocol, const lk::String &name) {
  auto open = [&] {
    FirewallConnection &c = Connection();
    if (!c.Profile)
      return static_cast<int>(kFirewallNotConnected);
    ComRef<INetFwOpenPorts> ports;
    if (FAILED(c.Profile->get_GloballyOpenPorts(ports.Out())) || !ports)
      return static_cast<int>(kFirewallNoPorts);
    // The look-up goes by port and protocol alone. An entry found here is left as it is, and the
    // given name is not used.
    ComRef<INetFwOpenPort> existing;
    if (SUCCEEDED(ports->Item(static_cast<LONG>(port), ProtocolOf(protocol),
                              existing.Out())) &&
        existing)
      return static_cast<int>(kFirewallOk);
    // The new entry is only an object in this process until Add hands it to the collection, so a
    // failure in one of the setters leaves the firewall unchanged.
    ComRef<INetFwOpenPort> entry;
    if (FAILED(::CoCreateInstance(kOpenPortClass, nullptr, CLSCTX_INPROC_SERVER,
                                  kOpenPortInterface, entry.OutVoid())))
      return static_cast<int>(kFirewallNoPort);
    if (FAILED(entry->put_Port(static_cast<LONG>(port))))
      return static_cast<int>(kFirewallPortNotSet);
    if (FAILED(entry->put_Protocol(ProtocolOf(protocol))))
      return static_cast<int>(kFirewallProtocolNotSet);
    ScopedBstr bstrName(name);
    if (FAILED(entry->put_Name(bstrName.Get())))
      return static_cast<int>(kFirewallNameNotSet);
    if (FAILED(ports->Add(entry.Get())))
      return static_cast<int>(kFirewallNotAdded);
    return static_cast<int>(kFirewallOk);
  };
  return Guarded(open);
}

int AllowFirewallProgram(const lk::String &path, const lk::String &name) {
  // Tested before the connection, so an empty path or name gives kFirewallEmptyProgram even when
  // nothing is connected.
  if (path.IsEmpty() || name.IsEmpty())
    return kFirewallEmptyProgram;
  auto allow = [&] {
    FirewallConnection &c = Connection();
    if (!c.Profile)
      return static_cast<int>(kFirewallNotConnected);
    ComRef<INetFwAuthorizedApplications> applications;
    if (FAILED(c.Profile->get_AuthorizedApplications(applications.Out())) ||
        !applications)
      return static_cast<int>(kFirewallNoApplications);
    // The same string serves as the key of the look-up and as the image name of the new entry, so
    // a later call with this path finds what this one added.
    ScopedBstr image(path);
    ComRef<INetFwAuthorizedApplication> existing;
    if (SUCCEEDED(applications->Item(image.Get(), existing.Out())) && existing)
      return static_cast<int>(kFirewallOk);
    ComRef<INetFwAuthorizedApplication> entry;
    if (FAILED(::CoCreateInstance(kApplicationClass, nullptr,
                                  CLSCTX_INPROC_SERVER, kApplicationInterface,
                                  entry.OutVoid())))
      return static_cast<int>(kFirewallNoApplication);
    if (FAILED(entry->put_ProcessImageFileName(image.Get())))
      return static_cast<int>(kFirewallProgramNotSet);
    ScopedBstr bstrName(name);
    if (FAILED(entry->put_Name(bstrName.Get())))
      return static_cast<int>(kFirewallNameNotSet);
    if (FAILED(applications->Add(entry.Get())))
      return static_cast<int>(kFirewallNotAdded);
    return static_cast<int>(kFirewallOk);
  };
  return Guarded(allow);
}

int CloseFirewallPort(uint32_t port, int32_t protocol) {
  auto close = [&] {
    FirewallConnection &c = Connection();
    if (!c.Profile)
      return static_cast<int>(kFirewallNotConnected);
    ComRef<INetFwOpenPorts> ports;
    if (FAILED(c.Profile->get_GloballyOpenPorts(ports.Out())) || !ports)
      return static_cast<int>(kFirewallNoPorts);
    // There is no separate code for a failed removal; kFirewallNotAdded stands for it here and in
    // RemoveFirewallProgram.
    return FAILED(ports->Remove(static_cast<LONG>(port), ProtocolOf(protocol)))
               ? static_cast<int>(kFirewallNotAdded)
               : static_cast<int>(kFirewallOk);
  };
  return Guarded(close);
}

int RemoveFirewallProgram(const lk::String &path) {
  auto remove = [&] {
    FirewallConnection &c = Connection();
    if (!c.Profile)
      return static_cast<int>(kFirewallNotConnected);
    ComRef<INetFwAuthorizedApplications> applications;
    if (FAILED(c.Profile->get_AuthorizedApplications(applications.Out())) ||
        !applications)
      return static_cast<int>(kFirewallNoApplications);
    ScopedBstr image(path);
    return FAILED(applications->Remove(image.Get()))
               ? static_cast<int>(kFirewallNotAdded)
               : static_cast<int>(kFirewallOk);
  };
  return Guarded(remove);
}

void AddFirewallExceptions(const lk::String &firewallText,
                           const lk::String &installFolder) {
  if (firewallText.IsEmpty())
    return;
  // Any code but 0 enters this branch, which relies on kFirewallOk being 0.
  if (const int code = ConnectFirewall()) {
    LogF("Failed to connect to the firewall service: code %d\r\n", code);
    // The manager or the policy may have been obtained before the failure, so they are released
    // here as well.
    DisconnectFirewall();
    return;
  }
  for (const lk::String &text : FirewallTextRows(firewallText)) {
    FirewallRow row;
    if (!ParseFirewallRow(text, row))
      Corrupt(kCorruptFirewallRow);
    int result =
        kFirewallNotAdded; // a port row without a protocol adds nothing
    if (row.IsPort) {
      for (const FirewallRequest &request : FirewallRequests(row)) {
        const char *protocol = request.Protocol == kProtocolTcp ? "TCP" : "UDP";
        result = OpenFirewallPort(request.Port, request.Protocol, request.Name);
        if (result == kFirewallOk)
          LogF("Added firewall exception: %s port %d\r\n", protocol,
               static_cast<int>(request.Port));
        else
          LogF("Failed to open firewall port %d, code %d\r\n",
               static_cast<int>(request.Port), result);
      }
    } else {
      const lk::String path = ProgramPath(row.Target, installFolder);
      // A missing program is skipped before the firewall is asked, and no uninstall row is written
      // for it.
      if (!lk::FileExists(path)) {
        LogF("Failed to add firewall exception for \"%s\": file does not "
             "exist\r\n",
             path.c_str());
        continue;
      }
      result = AllowFirewallProgram(path, row.Name);
      if (result == kFirewallOk)
        LogTexts("Added firewall exception: ", path.c_str(), "\r\n", nullptr);
      else
        LogF("Failed to add firewall exception for \"%s\", code %d\r\n",
             path.c_str(), result);
    }
    // The row's own text is stored, not the path computed above. RemoveFirewallExceptions
    // therefore expands and resolves the program again, and needs the same installation folder and
    // variable values to arrive at the same path.
    if (result == kFirewallOk && !row.Keep) {
      lk::String &rows = UninstallSectionRows(UninstallSection::kFirewall);
      rows.Append(row.Text);
      // The last row of the text may lack its line end; every kept row has one.
      if (!row.Text.EndsWith('\n') && !row.Text.EndsWith('\r'))
        rows.Append("\r\n");
    }
  }
  DisconnectFirewall();
}

void RemoveFirewallExceptions(const lk::String &firewallRows,
                              const lk::String &installFolder) {
  if (firewallRows.IsEmpty())
    return;
  // Nothing is logged here, unlike in AddFirewallExceptions; the half-built connection is still
  // released.
  if (ConnectFirewall() != kFirewallOk) {
    DisconnectFirewall();
    return;
  }
  for (const lk::String &text : FirewallTextRows(firewallRows)) {
    FirewallRow row;
    // An unreadable row is passed over so that the rows after it are still removed, whereas
    // AddFirewallExceptions treats it as a corrupt payload.
    if (!ParseFirewallRow(text, row))
      continue;
    // Program rows go through FirewallRequests here too, unlike in AddFirewallExceptions, so the
    // kind is tested on each request. The result codes are dropped, and one failed removal does
    // not stop the others.
    for (const FirewallRequest &request : FirewallRequests(row)) {
      if (request.IsPort)
        CloseFirewallPort(request.Port, request.Protocol);
      else
        RemoveFirewallProgram(ProgramPath(request.Program, installFolder));
    }
  }
  DisconnectFirewall();
}

} // namespace sea::win
