#include "net/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace qx::utils {

bool ensure_curl_global_init() {
  static std::once_flag once;
  static bool ok = false;
  // Never cleaned up: requests may still be ending on other threads at exit.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
  return ok;
}

}  // namespace qx::utils
