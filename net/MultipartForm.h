// A multipart/form-data POST: the form's fields, the boundary that separates
// them, and the whole request text.
//
// Values are sent as they are, without any escaping, so the boundary must
// not occur inside any of them: the usual boundary "AaB03x" is kept unless a
// value holds it, in which case a numbered variant that occurs in no value
// (and in no field name) is chosen instead.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "net/Url.h"

namespace net {

struct FormField {
  const char* Name;
  lk::String Value;
};

constexpr char kDefaultBoundary[] = "AaB03x";
/// The User-Agent of the form request (left out when the form's own header
/// text already names one).
constexpr char kFormUserAgent[] = "Orvik-T 13.1";

/// "AaB03x", or "AaB03x1", "AaB03x2", ... the first that no name or value
/// contains.
lk::String ChooseBoundary(const FormField* fields, int32_t count);

/// Per field "--B\r\nContent-Disposition: form-data; name=\"N\"\r\n\r\nV\r\n",
/// then "--B--\r\n".
lk::String ComposeFormBody(const FormField* fields, int32_t count, const lk::String& boundary);

/// The request line, Host, User-Agent (unless `omitUserAgent`), Content-Type
/// with the boundary, Content-Length, an empty line, the body and a final
/// CR LF.
lk::String ComposeFormRequest(const Url& url, const FormField* fields, int32_t count, bool omitUserAgent);

}  // namespace net
