/*
 * Turns form fields into the text of one multipart/form-data POST. ComposeFormRequest settles the
 * boundary first, builds the body with it, and only then writes the headers, because Content-Type
 * must quote that same boundary and Content-Length needs the size of the finished body. No state
 * is kept between calls.
 */
#include "net/MultipartForm.h"

namespace net {
namespace {

// Looks for the bare boundary text without its leading dashes, so a value is avoided even where it
// could not be mistaken for a delimiter line.
bool OccursAnywhere(const FormField* fields, int32_t count, const lk::String& text) {
  for (int32_t i = 0; i < count; ++i) {
    if (fields[i].Value.Find(text.c_str()) >= 0) return true;
    if (lk::String(fields[i].Name).Find(text.c_str()) >= 0) return true;
  }
  return false;
}

}  // namespace

lk::String ChooseBoundary(const FormField* fields, int32_t count) {
  // A value "AaB03x1" rules out both "AaB03x" and "AaB03x1", so the result is "AaB03x2".
  lk::String boundary(kDefaultBoundary);
  // Each value can hold only finitely many of the numbered variants, so the
  // search ends; in practice at the first or second try.
  for (int32_t n = 1; OccursAnywhere(fields, count, boundary); ++n) boundary.Format("%s%d", kDefaultBoundary, n);
  return boundary;
}

lk::String ComposeFormBody(const FormField* fields, int32_t count, const lk::String& boundary) {
  lk::String body;
  for (int32_t i = 0; i < count; ++i) {
    body.Append("--");
    body.Append(boundary);
    body.Append("\r\nContent-Disposition: form-data; name=\"");
    body.Append(fields[i].Name);
    body.Append("\"\r\n\r\n");
    body.Append(fields[i].Value);
    body.Append("\r\n");
  }
  // Written even when count is 0; the body is then just this closing delimiter.
  body.Append("--");
  body.Append(boundary);
  body.Append("--\r\n");
  return body;
}

lk::String ComposeFormRequest(const Url& url, const FormField* fields, int32_t count, bool omitUserAgent) {
  const lk::String boundary = ChooseBoundary(fields, count);
  const lk::String body = ComposeFormBody(fields, count, boundary);
  lk::String request("POST ");
  request.Append(url.Target);
  request.Append(" HTTP/1.1\r\nHost: ");
  request.Append(HostHeader(url));
  request.Append("\r\n");
  if (!omitUserAgent) {
    request.Append("User-Agent: ");
    request.Append(kFormUserAgent);
    request.Append("\r\n");
  }
  request.AppendFormat("Content-Type: multipart/form-data; boundary=%s\r\n", boundary.c_str());
  request.AppendFormat("Content-Length: %d\r\n\r\n", static_cast<int>(body.Length()));
  request.Append(body);
  request.Append("\r\n");
  return request;
}

}  // namespace net
