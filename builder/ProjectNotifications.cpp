/*
 * Copies the publisher's notification and crash report addresses from their TOML tables into
 * Project. Both readers store the text even when a check fails, so only the errors reported
 * through the TomlReader tell whether an address was accepted.
 */
#include "builder/ProjectNotifications.h"

#include "core/String.h"
#include "net/Url.h"

namespace builder {
namespace {

// An http or https address must be one the engine can send to; other
// schemes are left to the system's internet functions.
void CheckAddress(TomlReader& table, const char* key, const std::string& address) {
  if (address.empty()) return;
  for (unsigned char c : address) {
    if (c < 0x21 || c > 0x7E) {
      table.Error(key, "the address holds a space, a line end or a byte outside ASCII; write it %-encoded");
      return;
    }
  }
  net::Url url;
  if (net::LooksLikeHttp(address.c_str()) && !net::ParseUrl(address.c_str(), url))
    table.Error(key, "'" + address + "' is not an http:// or https:// address with a host (no user name, a port of 1-65535)");
}

}  // namespace

void ReadNotificationAddresses(TomlReader& final, Project& project) {
  // The earlier names did not say which outcome they serve; they keep
  // their places (upgrade, downgrade, reinstallation, first installation).
  const char* keys[5] = {"notify_upgrade", "notify_downgrade", "notify_reinstall", "notify_install",
                         "notify_uninstall"};
  const char* earlier[4] = {"notify_success", "notify_failure", "notify_cancel", "notify_refused"};
  for (int i = 0; i < 5; ++i) {
    std::string address = final.String(keys[i]);
    // The present name wins when both are given; the earlier one only fills an empty address, but
    // draws the warning either way. The bound keeps index 4, which has no earlier name, out of the
    // shorter array.
    if (i < 4 && final.Has(earlier[i])) {
      final.Report().Warning(final.File(), final.KeyLine(earlier[i]),
                             std::string("[final] '") + earlier[i] + "' is read as '" + keys[i] + "'; use that name");
      if (address.empty()) address = final.String(earlier[i]);
    }
    CheckAddress(final, final.Has(keys[i]) || i == 4 ? keys[i] : earlier[i], address);
    // The five addresses take places 3 to 7 of FinalActions, so the order of the keys is part of
    // the stored form.
    project.FinalActions[3 + i] = address;
  }
}

void ReadCrashReport(TomlReader& crash, Project& project) {
  const char* keys[5] = {"url", "sender", "header", "maker", "label"};
  for (int i = 0; i < 5; ++i) project.CrashReport[i] = crash.String(keys[i]);
  crash.ReportUnknown();
  CheckAddress(crash, "url", project.CrashReport[0]);
  // CheckAddress lets other schemes pass, so the report's address needs this narrower test of its
  // own.
  if (!project.CrashReport[0].empty() && !net::LooksLikeHttp(project.CrashReport[0].c_str()))
    crash.Error("url", "the crash report goes to an http:// or https:// address");
  // A line end would turn the text into more than one header line of the request.
  if (project.CrashReport[2].find_first_of("\r\n") != std::string::npos)
    crash.Error("header", "one header line, without a line end");
  if (!project.CrashReport[0].empty() && project.CrashReport[1].empty())
    crash.Report().Warning(crash.File(), crash.KeyLine("url"),
                           "[crash_report] has a url but no sender: the dialog offers no \"Inform Us\"");
}

}  // namespace builder
