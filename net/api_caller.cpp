#include "net/api_caller.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include "framework/common/debug_trace.h"
#include "framework/common/log_manager.h"
#include "net/api_reply.h"
#include "net/response_cache.h"
#include "net/transport_settings.h"

namespace {

std::atomic<long> g_retry_pause_ms{1000};

constexpr long kRepeatConnectTimeout = 5;
constexpr long kRepeatTotalTimeout = 10;

// The URL without its query: what traces and logs may show of it.
std::string address_of(const std::string& url) { return url.substr(0, url.find('?')); }

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

PalVo_Api_Caller::PalVo_Api_Caller() : PalVo_Api_Caller(nullptr) {}

PalVo_Api_Caller::PalVo_Api_Caller(int* server_offset)
    : reply_(&own_reply_), server_offset_(server_offset), max_reply_bytes_(qx::utils::transport_max_reply_bytes()) {}

PalVo_Api_Caller::PalVo_Api_Caller(const std::string& url, int* server_offset)
    : PalVo_Api_Caller(url, server_offset, nullptr) {}

PalVo_Api_Caller::PalVo_Api_Caller(const std::string& url, int* server_offset, qx::common::Buffer* external_reply)
    : CCurlWrapper(url),
      reply_(external_reply ? external_reply : &own_reply_),
      server_offset_(server_offset),
      max_reply_bytes_(qx::utils::transport_max_reply_bytes()) {}

PalVo_Api_Caller::~PalVo_Api_Caller() {
  if (header_list_) curl_slist_free_all(header_list_);
}

void PalVo_Api_Caller::set_retry_pause(std::chrono::milliseconds pause) { g_retry_pause_ms = pause.count(); }

std::chrono::milliseconds PalVo_Api_Caller::retry_pause() { return std::chrono::milliseconds(g_retry_pause_ms.load()); }

bool PalVo_Api_Caller::AddPostData(const std::string& body) {
  post_fields_ = body;
  has_post_fields_ = true;
  if (handle_.set_post_body(post_fields_)) return true;
  qx::common::Log_Manager::instance()->log(qx::common::Log_Manager::LM_ERROR, "PalVo_Api_Caller::AddPostData fail!\n");
  return false;
}

bool PalVo_Api_Caller::AddHeader(const std::string& text) {
  size_t pos = 0;
  bool split = false;
  for (size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    header_list_ = curl_slist_append(header_list_, text.substr(pos, end - pos).c_str());
    split = true;
  }
  if (split && pos < text.size()) header_list_ = curl_slist_append(header_list_, text.substr(pos).c_str());
  if (!header_list_ || handle_.set_request_headers(header_list_)) return true;
  qx::common::Log_Manager::instance()->log(qx::common::Log_Manager::LM_ERROR, "PalVo_Api_Caller::AddHeader fail!\n");
  return false;
}

void PalVo_Api_Caller::ClearReply() {
  if (reply_ == &own_reply_)
    own_reply_.free();
  else
    reply_->clear();
}

void PalVo_Api_Caller::ApplyTransferOptions(long connect_timeout, long total_timeout) {
  // The handle came verified (TLS, protocols, no signals) and is never reset, so those settings
  // hold for every attempt; everything an attempt needs besides is set again here.
  Require(handle_.set_url(url_));
  if (has_post_fields_) Require(handle_.set_post_body(post_fields_));
  Require(handle_.follow_redirects());
  Require(handle_.set_reply_limit(max_reply_bytes_));
  Require(handle_.set_receivers(&CCurlWrapper::HeaderTrampoline, &CCurlWrapper::WriteTrampoline,
                                &CCurlWrapper::ProgressTrampoline, this));
  Require(handle_.use_cookies(qx::utils::CookieScope::own));
  if (!cookie_.empty()) SetOption(CURLOPT_COOKIE, cookie_.c_str());
  if (header_list_) Require(handle_.set_request_headers(header_list_));
  Require(handle_.set_timeouts(connect_timeout * 1000, total_timeout * 1000));
}

void PalVo_Api_Caller::ResetOptions() {
  // Every option this layer uses is set again below, so the handle is not reset: libcurl's
  // reset would drop the cookie engine's file list without freeing it.
  ClearReply();
  ApplyTransferOptions(kRepeatConnectTimeout, kRepeatTotalTimeout);
}

int PalVo_Api_Caller::RunAttempts(int attempts, long first_connect_timeout, long first_total_timeout) {
  ClearReply();
  last_http_status_ = 0;
  if (url_.empty()) {
    last_result_ = CURLE_URL_MALFORMAT;
    return 0;
  }
  ApplyTransferOptions(first_connect_timeout, first_total_timeout);
  for (int attempt = 1;; ++attempt) {
    PerformOnce();
    last_http_status_ = GetResponseCode();
    if (last_result_ == CURLE_OK || last_result_ == CURLE_PARTIAL_FILE) return attempt;
    if (attempt >= attempts) {
      ClearReply();
      return 0;
    }
    ResetOptions();
    std::this_thread::sleep_for(retry_pause());
  }
}

bool PalVo_Api_Caller::PerformWithRetries(const int& retries, const int& timeout) {
  const long seconds = std::max(1, timeout);  // 0 would mean "no time limit" to libcurl
  return RunAttempts(std::max(0, retries) + 1, seconds, seconds) > 0;
}

bool PalVo_Api_Caller::Perform() {
  using qx::common::Log_Manager;
  try {
    int attempt = RunAttempts(3, kRepeatConnectTimeout, kRepeatTotalTimeout);
    if (attempt > 1) Log_Manager::instance()->log(Log_Manager::LM_ERROR, "CURL_CUS_OK\xEF\xBC\x9A%s\n", address_of(url_).c_str());
    if (attempt == 0)
      Log_Manager::instance()->log(Log_Manager::LM_ERROR, "CURL_CUS_ERROR\xEF\xBC\x9A%s\n", address_of(url_).c_str());
    return attempt > 0;
  } catch (...) {
    Log_Manager::instance()->log(Log_Manager::LM_ERROR, "API Caller: an exception occurred!\n");
    return false;
  }
}

std::string PalVo_Api_Caller::Fetch(const std::string& url, const int& retries, const int& timeout, bool use_cache) {
  if (url.empty()) {
    last_result_ = CURLE_URL_MALFORMAT;
    return std::string();
  }
  std::string reply;
  // A POST changes something on the server: it is always sent.
  if (use_cache && !has_post_fields_ && ReadResponseCache(url, reply)) return reply;
  url_ = url;
  if (PerformWithRetries(retries, timeout)) {
    if (reply_->size() > 0) reply.assign(reinterpret_cast<const char*>(reply_->read_ptr()), reply_->size());
    WriteResponseCache(url, reply);
  }
  ClearReply();
  return reply;
}

std::string PalVo_Api_Caller::PostFetch(const std::string& url, const std::string& body, const int& retries,
                                        const int& timeout, bool use_cache) {
  if (body.empty()) {
    last_result_ = CURLE_BAD_FUNCTION_ARGUMENT;
    return std::string();
  }
  AddPostData(body);
  return Fetch(url, retries, timeout, use_cache);
}

void PalVo_Api_Caller::ParseApiError(const std::string& reply, oa_result_header& header) {
  qx::utils::parse_api_error(reply, last_result_, last_http_status_, header);
}

void PalVo_Api_Caller::TraceRequest(const std::string& url, const std::string& params, const std::string& reply, int code,
                                    bool is_get) {
  size_t query = url.find('?');
  std::string shown_params = is_get ? (query == std::string::npos ? std::string() : url.substr(query + 1)) : params;
  debug_trace("zeb_request:[%d] %s %s;\nPARAMS:%s;\nresponse: %zu bytes\n", code, is_get ? "GET" : "POST",
              address_of(url).c_str(), qx::utils::TraceableParams(shown_params).c_str(), reply.size());
}

size_t PalVo_Api_Caller::HeaderFunction(const char* data, size_t length) {
  header_text_.append(data, length);
  if (length <= 5 || server_offset_ == nullptr || *server_offset_ != 0) return length;
  if (strncasecmp(data, "date:", 5) == 0) {
    // A date that cannot be read is ignored: the transfer itself is fine.
    time_t server = curl_getdate(trim(std::string(data + 5, length - 5)).c_str(), nullptr);
    if (server != -1) *server_offset_ = static_cast<int>(server - std::time(nullptr));
  }
  return length;
}

size_t PalVo_Api_Caller::WriteFunction(const char* data, size_t length) {
  // Returning less than given ends the transfer with CURLE_WRITE_ERROR.
  if (length == 0) return 0;
  if (reply_->size() + length > max_reply_bytes_) return 0;
  return reply_->append(data, static_cast<uint32_t>(length));
}
