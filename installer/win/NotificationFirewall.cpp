#include "installer/win/NotificationFirewall.h"

#include "core/MarkedText.h"
#include "core/win/FaultGuard.h"
#include "core/win/WinApi.h"

namespace sea::win {
namespace {

// Defined here so that no import library has to carry them.
const CLSID kNetFwMgr = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
const IID kINetFwMgr = {0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
const CLSID kNetFwAuthorizedApplication = {0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
const IID kINetFwAuthorizedApplication = {0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  T** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  explicit Bstr(const lk::String& text) {
    const lk::String wide = lk::MarkedToWide(text);
    b_ = ::SysAllocStringLen(wide.WideW(), static_cast<UINT>(wide.WideLength()));
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { ::SysFreeString(b_); }
  BSTR Get() const { return b_; }

 private:
  BSTR b_;
};

bool OpenApplications(ComPtr<INetFwAuthorizedApplications>& applications) {
  ComPtr<INetFwMgr> manager;
  if (FAILED(::CoCreateInstance(kNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, kINetFwMgr, manager.OutVoid())))
    return false;
  ComPtr<INetFwPolicy> policy;
  if (FAILED(manager->get_LocalPolicy(policy.Out())) || policy.Get() == nullptr) return false;
  ComPtr<INetFwProfile> profile;
  if (FAILED(policy->get_CurrentProfile(profile.Out())) || profile.Get() == nullptr) return false;
  return SUCCEEDED(profile->get_AuthorizedApplications(applications.Out())) && applications.Get() != nullptr;
}

}  // namespace

bool AddAuthorizedApplication(const lk::String& program, const char* name) {
  bool added = false;
  auto call = [&] {
    ComPtr<INetFwAuthorizedApplications> applications;
    if (!OpenApplications(applications)) return;
    ComPtr<INetFwAuthorizedApplication> application;
    if (FAILED(::CoCreateInstance(kNetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                  kINetFwAuthorizedApplication, application.OutVoid())))
      return;
    const Bstr path(program);
    const Bstr title{lk::String(name)};
    if (FAILED(application->put_ProcessImageFileName(path.Get())) || FAILED(application->put_Name(title.Get())) ||
        FAILED(application->put_Enabled(VARIANT_TRUE)))
      return;
    added = SUCCEEDED(applications->Add(application.Get()));
  };
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned && added;
}

bool RemoveAuthorizedApplication(const lk::String& program) {
  bool removed = false;
  auto call = [&] {
    ComPtr<INetFwAuthorizedApplications> applications;
    if (!OpenApplications(applications)) return;
    const Bstr path(program);
    removed = SUCCEEDED(applications->Remove(path.Get()));
  };
  return lk::win::RunGuardedCall(call) == lk::win::GuardResult::kReturned && removed;
}

}  // namespace sea::win
