/*
 * Sends GET and POST requests through WinINet, using the proxy settings configured in the system.
 * Both request functions open a session with OpenSession, which applies the time limits, and then
 * open the request beneath it. Each handle is held by an InternetHandle, so an early return closes
 * whatever was opened so far. Success means that the request was answered; the HTTP status is not
 * looked at.
 */
#include "net/win/SystemInternet.h"

#include "core/win/WinApi.h"
#include "net/win/NetLibraries.h"
#include "net/Url.h"

namespace net::win {
namespace {

// Never show a dialog; never use or fill the cache (proxies are asked not
// to answer from theirs either).
constexpr DWORD kRequestFlags = INTERNET_FLAG_NO_UI | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_PRAGMA_NOCACHE;

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h) : h_(h) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    // The null test also covers a missing library, where OpenSession returned null and Internet()
    // has nothing to call through.
    if (h_ != nullptr) Internet()->InternetCloseHandle(h_);
  }
  HINTERNET Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

HINTERNET OpenSession(const char* userAgent, uint32_t timeLimitMs) {
  if (Internet() == nullptr) return nullptr;
  HINTERNET session = Internet()->InternetOpenA(userAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) return nullptr;
  // The limit applies to each phase separately, so connecting, sending and receiving can together
  // take longer than timeLimitMs. It is set on the session because the handles opened from it
  // inherit its options.
  DWORD limit = timeLimitMs;
  Internet()->InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &limit, sizeof limit);
  Internet()->InternetSetOptionA(session, INTERNET_OPTION_SEND_TIMEOUT, &limit, sizeof limit);
  Internet()->InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &limit, sizeof limit);
  DWORD once = 1;
  Internet()->InternetSetOptionA(session, INTERNET_OPTION_CONNECT_RETRIES, &once, sizeof once);
  return session;
}

}  // namespace

void PrepareSystemInternet() {
  // The result is ignored: a later request reports its own failure.
  if (const InternetCalls* internet = Internet()) internet->InternetAttemptConnect(0);
}

bool SystemInternetOpen(const lk::String& address, const char* userAgent, uint32_t timeLimitMs) {
  InternetHandle session(OpenSession(userAgent, timeLimitMs));
  if (!session) return false;
  // Declared after session and so destroyed before it, which closes the child handle before its
  // parent.
  InternetHandle request(Internet()->InternetOpenUrlA(session.Get(), address.c_str(), nullptr, 0, kRequestFlags, 0));
  return static_cast<bool>(request);
}

bool SystemInternetPost(const lk::String& address, const char* userAgent, const lk::String& headers,
                        const lk::String& body, uint32_t timeLimitMs) {
  Url url;
  if (!ParseUrl(address, url)) return false;
  InternetHandle session(OpenSession(userAgent, timeLimitMs));
  if (!session) return false;
  InternetHandle connection(Internet()->InternetConnectA(session.Get(), url.Host.c_str(), url.Port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return false;
  // The secure flag is what turns on TLS; the port alone does not.
  const DWORD flags = kRequestFlags | (url.Secure ? INTERNET_FLAG_SECURE : 0);
  InternetHandle request(Internet()->HttpOpenRequestA(connection.Get(), "POST", url.Target.c_str(), "HTTP/1.1", nullptr,
                                            nullptr, flags, 0));
  if (!request) return false;
  // The cast is needed because the parameter is not const; the body is only read.
  return Internet()->HttpSendRequestA(request.Get(), headers.c_str(), static_cast<DWORD>(headers.Length()),
                            const_cast<char*>(body.c_str()), static_cast<DWORD>(body.Length())) != FALSE;
}

}  // namespace net::win
