#pragma once
// The one owner of a libcurl easy handle in this program, shared by every HTTP client. A new handle
// has libcurl set up for the process, speaks HTTP and HTTPS only, raises no signals (time-outs on
// many threads), and verifies TLS peers and host names against the "ca_bundle" service setting
// ("" = the system's bundle); nothing here turns that off. The clients set the rest of a request
// through the typed settings below: time-outs, the reply limit, redirects, the proxy choice and
// the cookie store, plus what only one of them needs through `set`. libcurl itself never follows a
// redirect: the transfer loop (net/transfer_loop.h) asks the handle for each next hop.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::utils {

// Where a request's connection goes: through the given proxy, or, with no host, where the
// environment's proxy settings say (directly when they name none).
struct ProxyChoice {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

enum class CookieScope {
  own,     // the handle's own cookies, for its life
  shared,  // the process-wide store that every handle choosing it shares (net/shared_cookie_store.h)
};

class EasyHandle {
 public:
  // libcurl's call-backs for header lines, body pieces and transfer progress; `object` below is
  // their user data.
  using HeaderReceiver = size_t (*)(char* data, size_t size, size_t count, void* object);
  using BodyReceiver = size_t (*)(char* data, size_t size, size_t count, void* object);
  using ProgressReceiver = int (*)(void* object, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  // A verified handle; none (see `get`) when libcurl cannot make one or refuses a setting.
  EasyHandle();
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;

  CURL* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Frees the handle; the object then has none.
  void reset();

  // Every setting returns false when there is no handle or libcurl refuses it.
  template <typename T>
  bool set(CURLoption option, T value) {
    return handle_ != nullptr && curl_easy_setopt(handle_, option, value) == CURLE_OK;
  }
  // The URL of the following transfers; a followed redirect changes it only while its transfer runs.
  bool set_url(const std::string& url);
  // A POST of `body`, which the caller keeps alive and unchanged until the transfer ends.
  bool set_post_body(const std::string& body);
  // Extra request header lines (null: none), kept alive by the caller.
  bool set_request_headers(curl_slist* lines);
  bool set_receivers(HeaderReceiver header, BodyReceiver body, ProgressReceiver progress, void* object);
  // Milliseconds to connect and for the whole transfer; a total of 0 sets no bound on the whole.
  bool set_timeouts(long connect_ms, long total_ms);
  // A reply body larger than `bytes`, by its announced length, fails the transfer.
  bool set_reply_limit(uint64_t bytes);
  // Redirects followed, at most kTransportMaxRedirects per transfer, and only on the request's
  // origin (net/redirect_origin.h), so that its cookies, body and header lines never reach another
  // host or port and TLS is never dropped. A redirect elsewhere ends the transfer as a failure,
  // CURLE_UNSUPPORTED_PROTOCOL with the redirect's status kept, before anything is sent there.
  // As libcurl would: 301, 302 and 303 turn a POST into a GET, 307 and 308 send it again whole, a
  // followed redirect's own body reaches no receiver, and the total time-out bounds all hops.
  bool follow_redirects();
  bool use_proxy(const ProxyChoice& proxy);
  // TCP keep-alive on every connection the handle opens: a first probe after a minute of
  // silence, then one every ten seconds, so a peer that vanished is noticed.
  bool keep_connections_alive();
  // The socket call-back keep_connections_alive installs (libcurl's CURLOPT_SOCKOPTFUNCTION).
  static int set_keep_alive(void* object, curl_socket_t socket, curlsocktype purpose);
  // Turns the cookie engine on with that scope; it stays on for the handle's life, so only the
  // first call sets it.
  bool use_cookies(CookieScope scope);
  // Lets a transfer that a body receiver paused go on.
  bool resume();

  // The HTTP status of the last response, 0 when there is none.
  long response_code() const;

  // For the transfer loop. A transfer starts on the settings as the client left them.
  void begin_transfer();
  // After a hop ended with `result`: true when it was a redirect this handle follows and the
  // handle now points at the next hop, to be run at once; false when the transfer is over, with
  // `result` turned into the failure of a redirect that is not followed.
  bool next_hop(CURLcode& result);
  // Puts back what the hops of the transfer changed.
  void end_transfer();

 private:
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  // The response is a redirect (a 3xx naming somewhere to go) and this handle follows redirects.
  bool at_followed_redirect() const;

  CURL* handle_ = nullptr;
  bool cookies_on_ = false;
  bool follows_ = false;
  BodyReceiver body_receiver_ = nullptr;
  void* body_object_ = nullptr;
  // What the client set, for the hops to start from and to be put back.
  std::string url_;
  bool post_ = false;
  long total_ms_ = 0;
  // The transfer under way.
  std::chrono::steady_clock::time_point started_;
  long hops_ = 0;
  bool moved_ = false;  // the URL and the time-out are a hop's
  bool turned_to_get_ = false;
};

}  // namespace qx::utils
