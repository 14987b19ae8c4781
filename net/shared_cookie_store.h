#pragma once
// The process-wide cookie store that the reporters' requests share, as the system's internet
// library keeps one for every request of a user.

#include <curl/curl.h>

namespace qx::utils {

// The store as a libcurl share of cookies, safe for handles on many threads; null when libcurl
// cannot make one. Never freed: requests on threads that outlive exit may still use it.
CURLSH* shared_cookie_store();

}  // namespace qx::utils
