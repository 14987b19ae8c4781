#pragma once
// One web-API request over a libcurl handle: the reply collected in memory (bounded), failed
// transfers repeated, the reply kept in the response cache, the outcome read into a result
// header, and a trace line that never holds a secret, token, cookie or user value.

#include <chrono>
#include <cstdint>
#include <string>

#include "framework/common/buffer.h"
#include "net/curl_wrapper.h"
#include "net/result_header.h"

class PalVo_Api_Caller : public CCurlWrapper {
 public:
  PalVo_Api_Caller();
  // `server_offset` (may be null) receives server time minus local time, in seconds, from the
  // first readable Date header while it still holds 0.
  explicit PalVo_Api_Caller(int* server_offset);
  PalVo_Api_Caller(const std::string& url, int* server_offset);
  // The reply goes to `external_reply` (emptied, never freed here) instead of the own buffer.
  PalVo_Api_Caller(const std::string& url, int* server_offset, qx::common::Buffer* external_reply);
  ~PalVo_Api_Caller() override;

  // The body of the following transfers (sent as form data by POST).
  bool AddPostData(const std::string& body);
  // Header lines separated by "\r\n"; a text without "\r\n" adds nothing.
  bool AddHeader(const std::string& text);
  // After a failed attempt: the settings of a repeated attempt (connect time-out 5 s, total
  // 10 s) and an empty reply buffer. Throws like SetOption.
  void ResetOptions();
  // retries + 1 attempts (retries below 0 count as 0), the first with `timeout` seconds (at least
  // 1) to connect and in all, the later ones with 5 s and 10 s, a pause apart. True when one
  // succeeded. An empty URL makes no attempt (result CURLE_URL_MALFORMAT).
  bool PerformWithRetries(const int& retries, const int& timeout);
  // Up to three attempts with the repeated-attempt settings; never throws.
  bool Perform();
  // The reply of `url`: from the response cache when use_cache is set and it holds a reply of
  // today (never for a POST), else by transfer; a successful transfer's reply is stored in the
  // cache. Empty when every attempt failed.
  std::string Fetch(const std::string& url, const int& retries, const int& timeout, bool use_cache);
  // POSTs `body` to `url`; an empty body sends nothing (result CURLE_BAD_FUNCTION_ARGUMENT).
  std::string PostFetch(const std::string& url, const std::string& body, const int& retries, const int& timeout,
                        bool use_cache);
  // The outcome of the last transfer and its reply (see parse_api_error).
  void ParseApiError(const std::string& reply, oa_result_header& header);
  // "zeb_request:[code] GET /path;\nPARAMS:<keys and value lengths>;\nresponse: <n> bytes\n".
  void TraceRequest(const std::string& url, const std::string& params, const std::string& reply, int code, bool is_get);

  size_t HeaderFunction(const char* data, size_t length) override;
  int ProgressFunction() override { return 0; }
  size_t WriteFunction(const char* data, size_t length) override;

  // Every header line received by this object's transfers.
  const std::string& received_headers() const { return header_text_; }
  long last_http_status() const { return last_http_status_; }

  // The pause between attempts (1000 ms); tests shorten it where the timing is not the point.
  static void set_retry_pause(std::chrono::milliseconds pause);
  static std::chrono::milliseconds retry_pause();

 protected:
  // Every setting of an attempt beside those the verified handle keeps: URL, body, redirect and
  // size limits, call-backs, cookies, header lines, time-outs.
  void ApplyTransferOptions(long connect_timeout, long total_timeout);
  // The number of the attempt that succeeded, 0 when none did.
  int RunAttempts(int attempts, long first_connect_timeout, long first_total_timeout);
  void ClearReply();

  qx::common::Buffer* reply_;
  qx::common::Buffer own_reply_;
  int* server_offset_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::string header_text_;
  uint64_t max_reply_bytes_;
  long last_http_status_ = 0;
};
