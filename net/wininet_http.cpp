#include "net/wininet_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "framework/common/debug_trace.h"
#include "framework/common/log_manager.h"
#include "framework/text/text_convert.h"
#include "net/easy_handle.h"
#include "net/transfer_loop.h"
#include "platform/guarded_call.h"

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's callbacks of a request, in trace lines of a fault.
constexpr char kCallbackName[] = "WinInet_Http";

bool url_has_forbidden_characters(const std::wstring& url) {
  for (wchar_t c : url) {
    if (c <= 0x20 || c == 0x7F) return true;  // controls, space, NUL, CR, LF
  }
  return false;
}

bool starts_with_nocase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && qx::utils::compare_nocase(text.substr(0, n).c_str(), prefix) == 0;
}

}  // namespace

// The state of one request: its handle, its loop and what the callbacks collect.
struct WinInet_Http::Transfer {
  qx::utils::EasyHandle easy;
  qx::utils::TransferLoop loop;
  curl_slist* request_headers = nullptr;
  std::string body;          // the request body, alive for the whole transfer
  std::string header_block;  // the current reply's status line and headers
  bool headers_done = false;
  bool timed_out = false;
  bool reading = false;  // the body goes to `sink`; before that the transfer pauses on it
  bool paused = false;
  // The sink said stop, or failed: nothing more reaches it, and the transfer has failed (libcurl
  // does not see it when the body held back while paused is handed over inside the resume).
  bool refused = false;
  // Takes a block of the body; false aborts the transfer.
  std::function<bool(const char*, size_t)> sink;
  const Clock::time_point started = Clock::now();
  Clock::time_point last_activity = started;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;

  ~Transfer() {
    loop.finish();
    easy.reset();  // before the header lines and the body it points to go
    curl_slist_free_all(request_headers);
  }

  // From now on the body goes to `to`; a transfer paused for want of a reader goes on.
  void read_into(std::function<bool(const char*, size_t)> to) {
    sink = std::move(to);
    reading = true;
    if (paused) {
      paused = false;
      easy.resume();
    }
    last_activity = Clock::now();
  }

  // libcurl calls these from its C code, which nothing may be thrown through: a fault is traced
  // and its answer aborts the transfer, which the request then reports as failed.
  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    return qx::platform::call_traced(kCallbackName, size_t{CURL_WRITEFUNC_ERROR},
                                     [&] { return static_cast<Transfer*>(self)->take_header(data, size * count); });
  }
  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t taken = 0;
    if (qx::platform::run_traced(kCallbackName, [&] { taken = t->take_body(data, size * count); })) return taken;
    t->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  static int on_progress(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    return qx::platform::call_traced(kCallbackName, 1, [&] {
      static_cast<Transfer*>(self)->note_progress(down, up);
      return 0;
    });
  }

  size_t take_header(const char* data, size_t n) {
    last_activity = Clock::now();
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
      header_block = line;  // a new reply (after an interim one) starts over
      headers_done = false;
      return n;
    }
    if (header_block.size() + n > 65536) return 0;  // headers are small; refuse a flood
    header_block += line;
    if (line == "\r\n" || line == "\n") {
      if (easy.response_code() >= 200) headers_done = true;
    }
    return n;
  }

  size_t take_body(const char* data, size_t n) {
    last_activity = Clock::now();
    if (!reading) {
      paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (refused) return 0;
    if (sink && sink(data, n)) return n;
    refused = true;
    return 0;
  }

  void note_progress(curl_off_t down, curl_off_t up) {
    if (down != last_down || up != last_up) {
      last_down = down;
      last_up = up;
      last_activity = Clock::now();
    }
  }
};

WinInet_Http::WinInet_Http() = default;

WinInet_Http::~WinInet_Http() { close_handles(); }

void WinInet_Http::set_timeouts(int connect_ms, int send_ms, int receive_ms) {
  connect_ms_ = std::max(0, connect_ms);
  send_ms_ = std::max(0, send_ms);
  receive_ms_ = std::max(0, receive_ms);
}

void WinInet_Http::set_proxy(const std::wstring& host, int port, const std::wstring& user,
                             const std::wstring& password) {
  proxy_ = {qx::utils::wstring_to_utf8(host), port, qx::utils::wstring_to_utf8(user),
            qx::utils::wstring_to_utf8(password)};
}

void WinInet_Http::set_throttle(int pause_ms, int block_size) {
  pause_ms_ = std::max(0, pause_ms);
  block_size_ = std::clamp(block_size, 1024, kMaxBlockSize);
}

void WinInet_Http::set_progress_callback(ProgressCallback callback, void* value) {
  progress_ = callback;
  progress_value_ = value;
}

bool WinInet_Http::split_url(const std::wstring& url, std::wstring& host, std::wstring& path, int& port,
                             bool* https) {
  static const std::wstring kHttp = L"http://", kHttps = L"https://";
  size_t start;
  bool secure = false;
  if (url.compare(0, kHttp.size(), kHttp) == 0) {
    start = kHttp.size();
  } else if (url.compare(0, kHttps.size(), kHttps) == 0) {
    start = kHttps.size();
    secure = true;
  } else {
    return false;
  }
  const size_t slash = url.find(L'/', start);
  if (slash == std::wstring::npos) return false;
  std::wstring host_part = url.substr(start, slash - start);
  int number = secure ? 443 : 80;
  // The port follows the last ":", unless that colon lies inside an IPv6 "[...]".
  const size_t colon = host_part.rfind(L':');
  const size_t bracket = host_part.rfind(L']');
  if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
    const std::wstring digits = host_part.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
      return false;
    }
    number = std::stoi(digits);
    if (number < 1 || number > 65535) return false;
    host_part.resize(colon);
  }
  if (host_part.empty()) return false;
  host = host_part;
  path = url.substr(slash);
  port = number;
  if (https != nullptr) *https = secure;
  return true;
}

int WinInet_Http::idle_limit_ms() const {
  const int connect = connect_ms_ > 0 ? connect_ms_ : kDefaultConnectMs;
  const int send = send_ms_ > 0 ? send_ms_ : kDefaultTransferMs;
  const int receive = receive_ms_ > 0 ? receive_ms_ : kDefaultTransferMs;
  // Before the reply starts: connecting, sending and the server's think time; then between blocks.
  return transfer_ != nullptr && transfer_->headers_done ? receive : connect + std::max(send, receive);
}

int WinInet_Http::start(const std::wstring& url, const char* method, const std::string& content_type,
                        const void* body, size_t length) {
  if (transfer_ != nullptr) return -1;
  std::wstring host, path;
  int port = 0;
  bool https = false;
  if (url_has_forbidden_characters(url)) return -1;
  if (!split_url(url, host, path, port, &https)) return -1;
  if (host.empty() || path.empty()) return -2;
  transfer_.reset(new (std::nothrow) Transfer);
  if (!transfer_) return -3;
  Transfer& t = *transfer_;
  if (!t.easy || !t.loop.ready()) return -3;
  status_ = 0;
  bytes_read_ = 0;
  reply_length_ = 0;

  // The URL sent is the one checked, rebuilt from its parts.
  const std::string target = std::string(https ? "https://" : "http://") + qx::utils::wstring_to_utf8(host) + ":" +
                             std::to_string(port) + qx::utils::wstring_to_utf8(path);
  const bool post = std::strcmp(method, "POST") == 0;
  const long connect_ms = connect_ms_ > 0 ? connect_ms_ : kDefaultConnectMs;
  // No bound on the whole transfer here: drive() keeps the idle and total limits, which the time
  // the body waits for its reader does not count against.
  bool ok = t.easy.set_url(target) && t.easy.set(CURLOPT_USERAGENT, kUserAgent) && t.easy.set_timeouts(connect_ms, 0) &&
            t.easy.set(CURLOPT_BUFFERSIZE, static_cast<long>(block_size_)) &&
            t.easy.set_receivers(&Transfer::on_header, &Transfer::on_body, &Transfer::on_progress, &t) &&
            t.easy.use_cookies(qx::utils::CookieScope::shared) && t.easy.use_proxy(proxy_);
  if (ok && post) {
    t.body.assign(static_cast<const char*>(body), body != nullptr ? length : 0);
    t.request_headers = curl_slist_append(t.request_headers, ("Content-Type: " + content_type).c_str());
    t.request_headers = curl_slist_append(t.request_headers, "Expect:");  // the body goes at once
    ok = t.request_headers != nullptr && t.easy.set_post_body(t.body) && t.easy.set_request_headers(t.request_headers);
  }
  if (!ok || !t.loop.start(t.easy)) return -5;

  t.last_activity = Clock::now();
  if (drive(Stop::at_headers) != 0) {
    curl_off_t connected = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
    return connected == 0 ? -4 : -6;
  }
  status_ = static_cast<int>(t.easy.response_code());
  return 0;
}

int WinInet_Http::drive(Stop stop) {
  Transfer& t = *transfer_;
  using Outcome = qx::utils::TransferLoop::Outcome;
  const auto at_headers = [&] { return stop == Stop::at_headers && t.headers_done; };
  const auto past_a_limit = [&] {
    const auto now = Clock::now();
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.last_activity);
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.started);
    if (idle.count() > idle_limit_ms() || total.count() > (total_ms_ > 0 ? total_ms_ : kDefaultTotalMs)) {
      t.timed_out = true;
    }
    return t.timed_out;
  };
  const Outcome outcome = t.loop.run(at_headers, past_a_limit);
  if (t.refused) return -1;
  switch (outcome) {
    case Outcome::stopped:
      return 0;
    case Outcome::ended:
      return t.loop.result() == CURLE_OK && (stop == Stop::at_end || t.headers_done) ? 0 : -1;
    case Outcome::given_up:
      break;
  }
  return -1;
}

int WinInet_Http::open_request(const std::wstring& url) {
  try {
    return start(url, "GET", std::string(), nullptr, 0);
  } catch (const std::bad_alloc&) {
    return -6;
  }
}

int WinInet_Http::query_status_and_length() {
  if (transfer_ == nullptr || status_ != 200) return -1;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer_->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  reply_length_ = length < 0 ? -1 : static_cast<int64_t>(length);
  return reply_length_ < 0 ? -1 : static_cast<int>(static_cast<uint32_t>(reply_length_));
}

int WinInet_Http::read_response(qx::common::Io* stream, int limit) {
  if (transfer_ == nullptr) return -7;
  Transfer& t = *transfer_;
  if (reply_length_ == 0) query_status_and_length();
  if (limit > 0 && reply_length_ > limit) return -1;
  bytes_read_ = 0;
  bool over_limit = false;
  bool stopped = false;
  t.read_into([&](const char* data, size_t n) {
    // The limit holds while reading, so a body without a length cannot grow past it.
    if (limit > 0 && bytes_read_ + static_cast<int64_t>(n) > limit) {
      over_limit = true;
      return false;
    }
    if (stream != nullptr && stream->write(data, n) != static_cast<int64_t>(n)) return false;
    bytes_read_ += static_cast<int64_t>(n);
    if (reply_length_ > 0 && progress_ != nullptr) {
      const int percent = static_cast<int>(bytes_read_ * 100 / reply_length_);
      if (progress_(1, percent, progress_value_) < 0) {
        stopped = true;
        return false;
      }
    }
    if (pause_ms_ > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
      t.last_activity = Clock::now();  // our own pause is not the server's silence
    }
    return true;
  });
  const int rc = drive(Stop::at_end);
  t.sink = nullptr;
  if (over_limit) return -1;
  if (rc != 0 && !stopped) {
    qx::common::Log_Manager::instance()->log(qx::common::Log_Manager::LM_INFO,
                                             "internet read file failed!!!!, error code id =%d\n",
                                             t.timed_out ? static_cast<int>(CURLE_OPERATION_TIMEDOUT)
                                                         : static_cast<int>(t.loop.result()));
    return -7;
  }
  if (reply_length_ < 0) reply_length_ = bytes_read_;
  if (progress_ != nullptr) progress_(2, 0, progress_value_);
  read_server_date();
  close_handles();
  return 0;
}

int WinInet_Http::read_server_date() {
  if (transfer_ == nullptr) return -1;
  const std::string& block = transfer_->header_block;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t end = block.find('\n', pos);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(pos, end - pos);
    pos = end + 1;
    if (!starts_with_nocase(line, "date:")) continue;
    size_t first = line.find_first_not_of(" \t", 5);
    size_t last = line.find_last_not_of(" \t\r");
    const std::string value = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    if (value.size() > 127) return -1;
    server_date_text_ = value;
    const time_t seconds = curl_getdate(value.c_str(), nullptr);
    if (seconds == static_cast<time_t>(-1)) return -1;
    server_date_ = static_cast<int64_t>(seconds);
    return 0;
  }
  return -1;
}

std::wstring WinInet_Http::raw_response_headers() const {
  return transfer_ == nullptr ? std::wstring() : qx::utils::utf8_to_wstring(transfer_->header_block);
}

void WinInet_Http::close_handles() { transfer_.reset(); }

int WinInet_Http::get(const std::wstring& url) {
  try {
    const int rc = open_request(url);
    if (rc != 0) return -1;
    close_handles();
    return 0;
  } catch (...) {
    debug_trace("WinInet_Http: the request failed: %s\n", current_exception_text().c_str());
    close_handles();
    return -1;
  }
}

int WinInet_Http::get_to_memory(const std::wstring& url, qx::common::Io& stream, int limit) {
  try {
    if (open_request(url) != 0) return -1;
    return read_response(&stream, limit) == 0 ? 0 : -1;
  } catch (...) {
    debug_trace("WinInet_Http: the request failed: %s\n", current_exception_text().c_str());
    close_handles();
    return -1;
  }
}

int WinInet_Http::post_xml(const std::wstring& url, const void* body, size_t length) {
  int result = -1;
  try {
    // A refused upload is a failure: its caller deletes what the server accepted.
    if (start(url, "POST", "text/xml", body, length) == 0 && status_ > 0 && status_ < 400) result = 1;
  } catch (...) {
    debug_trace("WinInet_Http: the upload failed: %s\n", current_exception_text().c_str());
  }
  close_handles();
  return result;
}

int WinInet_Http::post_form(const std::wstring& url, const void* body, size_t length, std::wstring& headers,
                            qx::common::Buffer& reply) {
  int result = -1;
  try {
    if (start(url, "POST", "application/x-www-form-urlencoded", body, length) == 0) {
      const int announced = query_status_and_length();
      if (announced >= 0 && announced <= kFormReplyLimit) {
        reply.attach(nullptr, static_cast<uint32_t>(announced) + 64, true);
        const uint32_t bound = static_cast<uint32_t>(announced);
        uint32_t got = 0;
        transfer_->read_into([&](const char* data, size_t n) {
          if (n > bound - got) return false;  // more than announced
          std::memcpy(reply.write_ptr() + got, data, n);
          got += static_cast<uint32_t>(n);
          return true;
        });
        if (reply.capacity() != 0 && drive(Stop::at_end) == 0 && got == bound) {
          reply.commit(got);  // the zero-filled block keeps a 0 byte after the reply
          headers = raw_response_headers();
          result = 1;
        }
        transfer_->sink = nullptr;
      }
    }
  } catch (...) {
    debug_trace("WinInet_Http: the form post failed: %s\n", current_exception_text().c_str());
    result = -1;
  }
  close_handles();
  return result;
}

int WinInet_Http::expire_cookie(const std::string& url, const std::string& cookie) {
  std::wstring host, path;
  int port = 0;
  const std::wstring wide_url = qx::utils::utf8_to_wstring(url);
  if (url_has_forbidden_characters(wide_url) || !split_url(wide_url, host, path, port)) return 0;
  // A year ago, in the RFC 1123 form.
  time_t now = std::time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  utc.tm_year -= 1;
  char expires[64];
  std::strftime(expires, sizeof expires, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  std::string line = "Set-Cookie: " + cookie + "; expires=" + expires;
  const std::string lowered = [&] {
    std::string l = cookie;
    qx::utils::to_lower(&l[0], static_cast<int>(l.size()));
    return l;
  }();
  if (lowered.find("domain=") == std::string::npos) line += "; domain=" + qx::utils::wstring_to_utf8(host);
  if (lowered.find("path=") == std::string::npos) line += "; path=/";
  qx::utils::EasyHandle easy;
  if (easy.use_cookies(qx::utils::CookieScope::shared)) easy.set(CURLOPT_COOKIELIST, line.c_str());
  return 0;
}
