#include "net/curl_handle.h"

#include <string>

#include "net/curl_global.h"
#include "framework/settings/service_settings.h"

namespace qx::utils {

CURL* new_verified_curl_handle() {
  if (!ensure_curl_global_init()) return nullptr;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  const std::string ca_bundle = service_setting("ca_bundle", "");
  const bool ok = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  (ca_bundle.empty() || curl_easy_setopt(handle, CURLOPT_CAINFO, ca_bundle.c_str()) == CURLE_OK);
  if (ok) return handle;
  curl_easy_cleanup(handle);
  return nullptr;
}

}  // namespace qx::utils
