#pragma once
// A small synchronous HTTP client on libcurl: one object per request, on the calling thread.
// The usage reporter sends its GET reports with `get`, the crash reporter queries with
// `get_to_memory` and uploads with `post_xml`; the server clock reads the Date header.
//
// Every request carries the user agent "ZEB/3.0", uses the proxy set with `set_proxy` or else the
// environment's proxy settings, runs on a verified handle (net/easy_handle.h) in the transfer
// loop (net/transfer_loop.h), shares its cookies with every other request of this client, follows
// no redirect, and never waits without limit: a time-out of 0 means a finite default, and every
// request is bounded as a whole (kDefaultTotalMs unless set). URLs are "http://" or
// "https://" at the very start, a host, an optional port 1-65535 and a path; a URL holding a space
// or a control character is refused before anything is sent. A fault where libcurl calls back is
// traced and fails the request.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/common/buffer.h"
#include "framework/common/io.h"
#include "framework/common/memory_io.h"
#include "net/easy_handle.h"

class WinInet_Http {
 public:
  // kind 1: a block arrived (percent of the announced length); kind 2: the body is complete.
  // A negative return during kind 1 stops reading (the request still counts as done).
  using ProgressCallback = int (*)(int kind, int percent, void* value);

  static constexpr const char* kUserAgent = "ZEB/3.0";
  static constexpr int kMaxBlockSize = 32768;
  static constexpr int kDefaultConnectMs = 30000;
  static constexpr int kDefaultTransferMs = 60000;
  // The bound on a whole request that sets none of its own.
  static constexpr int kDefaultTotalMs = 10000;
  static constexpr int64_t kFormReplyLimit = 10000000;

  WinInet_Http();
  virtual ~WinInet_Http();
  WinInet_Http(const WinInet_Http&) = delete;
  WinInet_Http& operator=(const WinInet_Http&) = delete;

  // Time-outs in milliseconds; 0 keeps the default.
  void set_timeouts(int connect_ms, int send_ms, int receive_ms);
  // A bound on the whole request, from its start to its last byte (0 keeps kDefaultTotalMs): the
  // idle limits above never end a peer that keeps sending a byte or a header line now and then.
  void set_total_timeout(int total_ms) { total_ms_ = total_ms > 0 ? total_ms : 0; }
  void set_proxy(const std::wstring& host, int port, const std::wstring& user, const std::wstring& password);
  // Nothing is cached locally here, so every GET reaches the server either way.
  void set_no_reload(bool no_reload) { no_reload_ = no_reload; }
  // A pause after each block of the body and the block size (cut to 1024-32768 bytes).
  void set_throttle(int pause_ms, int block_size);
  void set_progress_callback(ProgressCallback callback, void* value);

  // 0 when the GET was sent and its reply headers arrived (whatever the status), -1 otherwise.
  // The body is not read.
  int get(const std::wstring& url);
  // 0 when the body (of any status) was read into `stream`, -1 otherwise. A limit above 0 bounds
  // the body: an announced length above it fails before reading, and a body without a length
  // fails as soon as it passes the limit.
  int get_to_memory(const std::wstring& url, qx::common::Io& stream, int limit);
  // 1 when the body was sent as "text/xml" and the server did not refuse it (status below 400),
  // -1 otherwise. The reply body is not kept.
  int post_xml(const std::wstring& url, const void* body, size_t length);
  // 1 when the form was sent and a 200 reply with a Content-Length of at most 10,000,000 bytes
  // arrived whole: `reply` then holds the body (and a 0 byte after it), `headers` the raw reply
  // headers. -1 otherwise.
  int post_form(const std::wstring& url, const void* body, size_t length, std::wstring& headers,
                qx::common::Buffer& reply);

  // Splits an URL as described above; false when it does not have that form. `https` may be null.
  static bool split_url(const std::wstring& url, std::wstring& host, std::wstring& path, int& port,
                        bool* https = nullptr);

  // Building blocks. open_request sends the GET and waits for the reply headers: 0, -1 (bad URL
  // or a request already open), -2 (empty host or path), -3 (no client), -4 (connect failed),
  // -5 (request not made), -6 (sending or waiting for the headers failed).
  int open_request(const std::wstring& url);
  // The status must be 200: then the reply length becomes the Content-Length (-1 when absent)
  // and the result its low 32 bits; otherwise -1.
  int query_status_and_length();
  // Reads the body into `stream` (null: read and discard). 0, -1 (over the limit) or -7 (failed).
  int read_response(qx::common::Io* stream, int limit);
  // Parses the reply's Date header: 0, or -1 when missing, longer than 127 bytes or unparsable.
  int read_server_date();
  // The reply's status line and header lines, CRLF separated; empty when none.
  std::wstring raw_response_headers() const;
  void close_handles();
  // Expires `cookie` ("name=value", optionally with its path or domain) for the URL's host in
  // the cookie store all requests share. Returns 0.
  static int expire_cookie(const std::string& url, const std::string& cookie);

  int status() const { return status_; }
  int64_t bytes_read() const { return bytes_read_; }
  int64_t reply_length() const { return reply_length_; }
  const std::string& server_date_text() const { return server_date_text_; }
  // Seconds since 1970; 0 = none.
  int64_t server_date() const { return server_date_; }

 private:
  struct Transfer;
  enum class Stop { at_headers, at_end };

  int start(const std::wstring& url, const char* method, const std::string& content_type, const void* body,
            size_t length);
  int drive(Stop stop);
  int idle_limit_ms() const;

  std::unique_ptr<Transfer> transfer_;
  int status_ = 0;
  int64_t bytes_read_ = 0;
  int64_t reply_length_ = 0;
  qx::utils::ProxyChoice proxy_;
  int connect_ms_ = 0;
  int send_ms_ = 0;
  int receive_ms_ = 0;
  int total_ms_ = 0;
  bool no_reload_ = false;
  int pause_ms_ = 0;
  int block_size_ = kMaxBlockSize;
  ProgressCallback progress_ = nullptr;
  void* progress_value_ = nullptr;
  std::string server_date_text_;
  int64_t server_date_ = 0;
};
