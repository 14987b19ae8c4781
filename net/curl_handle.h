#pragma once
// The one maker of libcurl easy handles in this program, shared by every HTTP client: libcurl set
// up for the process, HTTP and HTTPS only, no signals (time-outs on many threads), and TLS peers
// and host names always verified against the "ca_bundle" service setting ("" = the system's
// bundle). Callers add what their own requests need and never turn verification off.

#include <curl/curl.h>

namespace qx::utils {

// A new handle with those settings, or null when libcurl cannot make one or refuses one of them.
// The caller frees it with curl_easy_cleanup.
CURL* new_verified_curl_handle();

}  // namespace qx::utils
