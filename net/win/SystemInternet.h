// Requests through the system's internet functions (WinINet): the system's
// proxy settings, and for "https" its certificate checks. Used first for a
// notification and for every encrypted crash report.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace net::win {

/// Asks the system to bring up a dial-up connection when one is configured;
/// harmless elsewhere.
void PrepareSystemInternet();

/// Opens the address without any user interface, bypassing and not filling
/// the cache, and without reading the response body; every time-out of the
/// request is `timeLimitMs`. True when a response arrived (any status).
bool SystemInternetOpen(const lk::String& address, const char* userAgent, uint32_t timeLimitMs);

/// POSTs `body` with the extra header lines `headers` (each ending CR LF) to
/// an http or https address; true when a response arrived.
bool SystemInternetPost(const lk::String& address, const char* userAgent, const lk::String& headers,
                        const lk::String& body, uint32_t timeLimitMs);

}  // namespace net::win
