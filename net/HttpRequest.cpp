/*
 * Joins the target, the Host value and the agent text into one GET request without a body, ended
 * by a blank line.
 */
#include "net/HttpRequest.h"

namespace net {

lk::String ComposeGetRequest(const Url& url, const char* userAgent) {
  lk::String request("GET ");
  request.Append(url.Target);
  request.Append(" HTTP/1.1\r\nHost: ");
  request.Append(HostHeader(url));
  request.Append("\r\nUser-Agent: ");
  request.Append(userAgent);
  request.Append("\r\nConnection: close\r\n\r\n");
  return request;
}

}  // namespace net
