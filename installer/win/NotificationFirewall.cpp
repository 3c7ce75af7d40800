/*
 * Adds and removes a program in the firewall's list through its COM interfaces. Both public
 * functions put their work in a lambda that RunGuardedCall executes, reach the list through
 * OpenApplications and report through a captured flag. COM must already be initialised on the
 * calling thread.
 */
#include "installer/win/NotificationFirewall.h"

#include "core/MarkedText.h"
#include "core/win/Com.h"
#include "core/win/FaultGuard.h"
#include "core/win/WinApi.h"
#include "installer/win/registration/FirewallClasses.h"

namespace sea::win {
namespace {

using lk::win::ComRef;

/// A BSTR of a program path or name.
class Bstr {
public:
  explicit Bstr(const lk::String &text)
      : wide_(lk::MarkedToWide(text)),
        b_(wide_.WideW(), static_cast<unsigned>(wide_.WideLength())) {}
  BSTR Get() const { return b_.Get(); }

private:
  // Must stay declared before b_: members are initialised in this order, and b_ is built from the
  // text in wide_.
  lk::String wide_;
  lk::win::ScopedBstr b_;
};

// Walks from the manager to the local policy, its current profile and that profile's list. Each
// step checks for a null pointer as well as the result code before the next one uses it.
bool OpenApplications(ComRef<INetFwAuthorizedApplications> &applications) {
  ComRef<INetFwMgr> manager;
  if (FAILED(::CoCreateInstance(
          firewall::kManagerClass, nullptr, CLSCTX_INPROC_SERVER,
          firewall::kManagerInterface, manager.OutVoid())))
    return false;
  ComRef<INetFwPolicy> policy;
  if (FAILED(manager->get_LocalPolicy(policy.Out())) || policy.Get() == nullptr)
    return false;
  ComRef<INetFwProfile> profile;
  if (FAILED(policy->get_CurrentProfile(profile.Out())) ||
      profile.Get() == nullptr)
    return false;
  return SUCCEEDED(profile->get_AuthorizedApplications(applications.Out())) &&
         applications.Get() != nullptr;
}

} // namespace

bool AddAuthorizedApplication(const lk::String &program, const char *name) {
  // Stays false on every early return; only the final Add can set it.
  bool added = false;
  auto call = [&] {
    ComRef<INetFwAuthorizedApplications> applications;
    if (!OpenApplications(applications))
      return;
    ComRef<INetFwAuthorizedApplication> application;
    if (FAILED(::CoCreateInstance(
            firewall::kApplicationClass, nullptr, CLSCTX_INPROC_SERVER,
            firewall::kApplicationInterface, application.OutVoid())))
      return;
    const Bstr path(program);
    const Bstr title{lk::String(name)};
    // The entry is filled in completely before it joins the list, so a refused property leaves the
    // list unchanged.
    if (FAILED(application->put_ProcessImageFileName(path.Get())) ||
        FAILED(application->put_Name(title.Get())) ||
        FAILED(application->put_Enabled(VARIANT_TRUE)))
      return;
    added = SUCCEEDED(applications->Add(application.Get()));
  };
  // The guard's result is tested too, so a fault inside the call comes back as false instead of
  // ending the process.
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned &&
         added;
}

bool RemoveAuthorizedApplication(const lk::String &program) {
  bool removed = false;
  auto call = [&] {
    ComRef<INetFwAuthorizedApplications> applications;
    if (!OpenApplications(applications))
      return;
    const Bstr path(program);
    // The list is keyed by the program's path, so the entry's name isn't needed here.
    removed = SUCCEEDED(applications->Remove(path.Get()));
  };
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned &&
         removed;
}

} // namespace sea::win
