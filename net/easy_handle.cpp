#include "net/easy_handle.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "framework/settings/service_settings.h"
#include "net/curl_global.h"
#include "net/redirect_origin.h"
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
  body_receiver_ = nullptr;
  body_object_ = nullptr;
  url_.clear();
  post_ = false;
  total_ms_ = 0;
  follows_ = false;
  hops_ = 0;
  moved_ = false;
  turned_to_get_ = false;
}

bool EasyHandle::set_url(const std::string& url) {
  if (!set(CURLOPT_URL, url.c_str())) return false;
  url_ = url;
  return true;
}

bool EasyHandle::set_post_body(const std::string& body) {
  post_ = set(CURLOPT_POSTFIELDS, body.c_str()) &&
          set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return post_;
}

bool EasyHandle::set_request_headers(curl_slist* lines) { return set(CURLOPT_HTTPHEADER, lines); }

bool EasyHandle::set_receivers(HeaderReceiver header, BodyReceiver body, ProgressReceiver progress, void* object) {
  body_receiver_ = body;
  body_object_ = object;
  return set(CURLOPT_HEADERFUNCTION, header) && set(CURLOPT_HEADERDATA, object) &&
         set(CURLOPT_WRITEFUNCTION, &EasyHandle::on_body) && set(CURLOPT_WRITEDATA, this) &&
         set(CURLOPT_NOPROGRESS, 0L) && set(CURLOPT_XFERINFOFUNCTION, progress) && set(CURLOPT_XFERINFODATA, object);
}

size_t EasyHandle::on_body(char* data, size_t size, size_t count, void* self) {
  auto* easy = static_cast<EasyHandle*>(self);
  if (easy->body_receiver_ == nullptr || easy->at_followed_redirect()) return size * count;
  return easy->body_receiver_(data, size, count, easy->body_object_);
}

bool EasyHandle::set_timeouts(long connect_ms, long total_ms) {
  if (!set(CURLOPT_CONNECTTIMEOUT_MS, connect_ms) || !set(CURLOPT_TIMEOUT_MS, total_ms)) return false;
  total_ms_ = total_ms;
  return true;
}

bool EasyHandle::set_reply_limit(uint64_t bytes) {
  return set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

bool EasyHandle::follow_redirects() {
  // libcurl would send the next request before anyone could look where it goes.
  follows_ = set(CURLOPT_FOLLOWLOCATION, 0L);
  return follows_;
}

bool EasyHandle::keep_connections_alive() { return set(CURLOPT_SOCKOPTFUNCTION, &EasyHandle::set_keep_alive); }

int EasyHandle::set_keep_alive(void*, curl_socket_t socket, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) {
    const int on = 1, idle = kTransportKeepAliveIdleSeconds, interval = kTransportKeepAliveIntervalSeconds;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  }
  return CURL_SOCKOPT_OK;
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

bool EasyHandle::at_followed_redirect() const {
  if (!follows_) return false;
  const long status = response_code();
  // Where it goes is known at the end; while its body comes, its Location header says there is a place.
  curl_header* location = nullptr;
  return status >= 300 && status < 400 &&
         curl_easy_header(handle_, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK &&
         location->value[0] != '\0';
}

void EasyHandle::begin_transfer() {
  end_transfer();
  hops_ = 0;
  started_ = std::chrono::steady_clock::now();
}

bool EasyHandle::next_hop(CURLcode& result) {
  if (result != CURLE_OK || !at_followed_redirect()) return false;
  char* target = nullptr;
  char* current = nullptr;
  curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &target);
  curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &current);
  if (hops_ >= kTransportMaxRedirects) {
    result = CURLE_TOO_MANY_REDIRECTS;
    return false;
  }
  if (current == nullptr || target == nullptr || !redirect_keeps_origin(current, target)) {
    result = CURLE_UNSUPPORTED_PROTOCOL;
    return false;
  }
  long left_ms = 0;
  if (total_ms_ > 0) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    left_ms = total_ms_ - static_cast<long>(spent.count());
    if (left_ms <= 0) {
      result = CURLE_OPERATION_TIMEDOUT;
      return false;
    }
  }
  const long status = response_code();
  const std::string next = target;
  moved_ = true;
  bool ok = set(CURLOPT_URL, next.c_str()) && (total_ms_ <= 0 || set(CURLOPT_TIMEOUT_MS, left_ms));
  if (ok && post_ && !turned_to_get_ && (status == 301 || status == 302 || status == 303)) {
    ok = set(CURLOPT_HTTPGET, 1L);
    turned_to_get_ = ok;
  }
  if (!ok) {
    result = CURLE_FAILED_INIT;
    return false;
  }
  ++hops_;
  return true;
}

void EasyHandle::end_transfer() {
  if (!moved_) return;
  if (!url_.empty()) set(CURLOPT_URL, url_.c_str());
  set(CURLOPT_TIMEOUT_MS, total_ms_);
  if (turned_to_get_) set(CURLOPT_POST, 1L);  // the body set before is sent again
  moved_ = false;
  turned_to_get_ = false;
}

}  // namespace qx::utils
