/*
 * Turns the crash form into four named fields and posts them by the way `url.Secure` selects,
 * under the same time limit either way; an address that cannot be parsed sends nothing and gives
 * false.
 */
#include "installer/win/crash/CrashSubmit.h"

#include "net/MultipartForm.h"
#include "net/Url.h"
#include "net/win/HttpClient.h"
#include "net/win/SystemInternet.h"

namespace sea::win {

bool SubmitCrashForm(const lk::String& address, const CrashForm& form) {
  net::Url url;
  if (!net::ParseUrl(address, url)) return false;
  const net::FormField fields[4] = {{"from", form.From}, {"body", form.Body}, {"subject", form.Subject},
                                    {"headers", form.Headers}};
  // A "User-Agent:" line among the form's own headers replaces the default agent; position 0
  // counts as found.
  const bool ownAgent = form.Headers.Find("User-Agent:") >= 0;
  if (url.Secure) {
    // The header and the body must carry the same boundary, so it is chosen once, before both.
    const lk::String boundary = net::ChooseBoundary(fields, 4);
    lk::String headers("Content-Type: multipart/form-data; boundary=");
    headers.Append(boundary);
    headers.Append("\r\n");
    return net::win::SystemInternetPost(address, ownAgent ? nullptr : net::kFormUserAgent, headers,
                                        net::ComposeFormBody(fields, 4, boundary), kCrashSubmitTimeLimitMs);
  }
  net::win::HttpOptions options;
  options.TimeLimitMs = kCrashSubmitTimeLimitMs;
  options.ReadBody = false;
  net::HttpResponseParser response;
  return net::win::HttpExchange(url, net::ComposeFormRequest(url, fields, 4, ownAgent), options, response) ==
         net::win::HttpResult::kOk;
}

}  // namespace sea::win
