/*
 * Sends one request from a background thread while the caller carries on. StartNotification hands
 * the clean-up to the exit hooks, tries to open the firewall, and then starts RequestThread, which
 * works through the two transports. The single NotificationState links these steps: it owns the
 * thread, the address the thread reads and the path whose firewall entry must be removed.
 */
#include "installer/win/Notification.h"

#include "core/MarkedText.h"
#include "core/win/WinApi.h"
#include "installer/NotificationRules.h"
#include "installer/win/ExitInstaller.h"
#include "installer/win/NotificationFirewall.h"
#include "installer/win/crash/CrashFilter.h"
#include "net/HttpRequest.h"
#include "net/Url.h"
#include "net/win/HttpClient.h"
#include "net/win/SystemInternet.h"

namespace sea::win {
namespace {

bool SystemRequest(const lk::String& address, uint32_t timeLimitMs) {
  return net::win::SystemInternetOpen(address, net::kEngineUserAgent, timeLimitMs);
}

bool OwnRequest(const lk::String& address, uint32_t timeLimitMs) {
  net::win::HttpOptions options;
  options.TimeLimitMs = timeLimitMs;
  // Only the arrival of a response counts, so its body is left unread.
  options.ReadBody = false;
  net::HttpResponseParser response;
  return net::win::HttpGet(address, options, response) == net::win::HttpResult::kOk;
}

NotificationTransports g_transports = {SystemRequest, OwnRequest};

struct NotificationState {
  lk::win::ScopedHandle Thread;
  lk::String Address;       // the thread's own copy, untouched by anyone else while it runs
  lk::String FirewallPath;  // set when the firewall entry was added
  bool Started = false;
};

NotificationState& State() {
  static NotificationState state;
  return state;
}

DWORD WINAPI RequestThread(void* parameter) {
  MarkWorkerThread();
  // Points into the static state, so it stays valid after StartNotification has returned.
  const lk::String& address = *static_cast<const lk::String*>(parameter);
  if (g_transports.System(address, kNotificationTimeLimitMs)) return 0;
  if (net::LooksLikeHttp(address)) g_transports.Own(address, kNotificationTimeLimitMs);
  return 0;
}

lk::String RunningExecutable() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  // A path that doesn't fit returns the full buffer size, 32768, and is treated as a failure; the
  // empty result means no firewall entry is added.
  if (length == 0 || length >= sizeof path / sizeof path[0]) return lk::String();
  return lk::WideToMarked(reinterpret_cast<const uint16_t*>(path), static_cast<int32_t>(length));
}

}  // namespace

void StartNotification(const lk::String& address, const lk::String& version) {
  NotificationState& state = State();
  if (address.IsEmpty() || state.Started) return;
  // Set before any work, so an attempt that fails later isn't repeated either.
  state.Started = true;
  ExitHooks& hooks = ExitSteps();
  hooks.JoinNotification = JoinNotification;
  hooks.RemoveFirewallEntry = RemoveNotificationFirewallEntry;

  net::win::PrepareSystemInternet();
  const lk::String program = RunningExecutable();
  // The request goes out even when no entry could be added; the path is kept only if there is
  // something to remove.
  if (!program.IsEmpty() && AddAuthorizedApplication(program, kNotificationFirewallName))
    state.FirewallPath = program;
  // Must be complete before CreateThread, because the thread reads it without a lock.
  state.Address = NotificationAddress(address, version);
  state.Thread.Reset(::CreateThread(nullptr, 0, RequestThread, &state.Address, 0, nullptr));
}

void JoinNotification() {
  NotificationState& state = State();
  // Covers a thread that was never created or has already been joined.
  if (!state.Thread.Valid()) return;
  ::WaitForSingleObject(state.Thread.Get(), INFINITE);
  state.Thread.Reset();
}

void RemoveNotificationFirewallEntry() {
  NotificationState& state = State();
  if (state.FirewallPath.IsEmpty()) return;
  RemoveAuthorizedApplication(state.FirewallPath);
  // Cleared whatever the removal returned, so it is attempted once per added entry.
  state.FirewallPath.Clear();
}

NotificationTransports& NotificationTransportsForTesting() { return g_transports; }

void ResetNotificationForTesting() {
  // Joined first, since the thread may still be reading the address and relying on the firewall
  // entry.
  JoinNotification();
  RemoveNotificationFirewallEntry();
  State().Started = false;
}

}  // namespace sea::win
