#include "net/easy_handle.h"

#include <strings.h>

#include "framework/settings/service_settings.h"
#include "net/curl_global.h"
#include "net/shared_cookie_store.h"
#include "net/transport_settings.h"

namespace qx::utils {

EasyHandle::EasyHandle() {
  if (!ensure_curl_global_init()) return;
  handle_ = curl_easy_init();
  if (handle_ == nullptr) return;
  const std::string ca_bundle = service_setting("ca_bundle", "");
  const bool ok = set(CURLOPT_PROTOCOLS_STR, "http,https") && set(CURLOPT_NOSIGNAL, 1L) &&
                  set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L) &&
                  (ca_bundle.empty() || set(CURLOPT_CAINFO, ca_bundle.c_str()));
  if (!ok) reset();
}

EasyHandle::~EasyHandle() { reset(); }

void EasyHandle::reset() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
  handle_ = nullptr;
  cookies_on_ = false;
}

bool EasyHandle::set_url(const std::string& url) { return set(CURLOPT_URL, url.c_str()); }

bool EasyHandle::set_post_body(const std::string& body) {
  return set(CURLOPT_POSTFIELDS, body.c_str()) &&
         set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
}

bool EasyHandle::set_request_headers(curl_slist* lines) { return set(CURLOPT_HTTPHEADER, lines); }

bool EasyHandle::set_receivers(HeaderReceiver header, BodyReceiver body, ProgressReceiver progress, void* object) {
  return set(CURLOPT_HEADERFUNCTION, header) && set(CURLOPT_HEADERDATA, object) &&
         set(CURLOPT_WRITEFUNCTION, body) && set(CURLOPT_WRITEDATA, object) && set(CURLOPT_NOPROGRESS, 0L) &&
         set(CURLOPT_XFERINFOFUNCTION, progress) && set(CURLOPT_XFERINFODATA, object);
}

bool EasyHandle::set_timeouts(long connect_ms, long total_ms) {
  return set(CURLOPT_CONNECTTIMEOUT_MS, connect_ms) && set(CURLOPT_TIMEOUT_MS, total_ms);
}

bool EasyHandle::set_reply_limit(uint64_t bytes) {
  return set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

bool EasyHandle::follow_redirects(const std::string& url) {
  const bool https = strncasecmp(url.c_str(), "https:", 6) == 0;
  return set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https") && set(CURLOPT_FOLLOWLOCATION, 1L) &&
         set(CURLOPT_MAXREDIRS, kTransportMaxRedirects);
}

bool EasyHandle::use_proxy(const ProxyChoice& proxy) {
  if (proxy.host.empty()) return handle_ != nullptr;  // libcurl reads the environment's settings
  const std::string address = proxy.host + ":" + std::to_string(proxy.port);
  return set(CURLOPT_PROXY, address.c_str()) && set(CURLOPT_PROXYUSERNAME, proxy.user.c_str()) &&
         set(CURLOPT_PROXYPASSWORD, proxy.password.c_str());
}

bool EasyHandle::use_cookies(CookieScope scope) {
  if (cookies_on_) return true;
  // Each call would add another entry to the engine's file list: the engine is turned on once.
  if (scope == CookieScope::shared) {
    CURLSH* store = shared_cookie_store();
    if (store == nullptr || !set(CURLOPT_SHARE, store)) return false;
  }
  cookies_on_ = set(CURLOPT_COOKIEFILE, "");
  return cookies_on_;
}

bool EasyHandle::resume() { return handle_ != nullptr && curl_easy_pause(handle_, CURLPAUSE_CONT) == CURLE_OK; }

long EasyHandle::response_code() const {
  long status = 0;
  if (handle_ == nullptr || curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

}  // namespace qx::utils
