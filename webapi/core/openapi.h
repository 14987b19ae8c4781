#pragma once
// The web-API client: its settings, the credentials and identity the operations share, and
// the operations themselves (each one member, run through run_operation).
//
// Client id ("webapi_client_id"), client secret ("webapi_client_secret") and the web-API host
// ("webapi_host") are deployment settings of the services file; none is ever traced or logged.

#include <atomic>
#include <string>

#include "webapi/core/openapi_operation.h"
#include "net/result_header.h"

struct oa_feedback_receive;

namespace qx::utils {

// When the current user's "Software\PalVo" key holds "show_info" = "clientinfo", writes
// "client_type" = "new" (an install kind is set) or "old". Anything else writes nothing.
void mark_client_type();
// The process-wide install-kind text read by mark_client_type (nothing in this system sets it).
std::string& install_kind_text();

class PalvoOpenApi {
 public:
  PalvoOpenApi();
  PalvoOpenApi(const int& retries, const int& timeout);
  virtual ~PalvoOpenApi();

  // Prefer a host-provided TLS transport for every later request of the process.
  virtual void set_use_openssl(bool on);
  void set_retries(const int& retries) { retries_ = retries; }
  void set_stopped(bool stopped) { stopped_ = stopped; }
  int retries() const { return retries_; }
  int timeout() const { return timeout_; }
  bool stopped() const { return stopped_; }

  std::string client_id() const;
  std::string client_secret() const;
  std::string get_client_secret() const { return client_secret(); }
  // The 40-character device identity (peer block allowed).
  std::string device_id() const;
  // mark_client_type, then the client id.
  std::string client_id_marked() const;
  void remove_response_cache(const std::string& url);

  // Posts the feedback JSON text `data` to "/v2/feedback/receive.json".
  void openapi_feedback_receive(const std::string data, oa_feedback_receive* result, OpenApiCallback callback);

 protected:
  // One operation: the request (client id first unless the row says otherwise, then `params`),
  // the reply read into `result` by `read` when its header code is 0 (-3 when that throws, and a
  // GET drops its cached reply), then `callback` once with a copy of the record, unless it is
  // empty or the client is stopped.
  template <typename Record, typename Reader>
  void run_operation(const OperationSpec& op, const RequestParams& params, Record* result,
                     const OpenApiCallback& callback, Reader read, bool use_cache = false) {
    perform_operation(op, params, result->header, [&](const Json::Value& root) { read(root, *result); }, use_cache);
    if (callback && !stopped_) callback(boost::any(*result));
  }
  // The request and the reading of run_operation, for operations whose callback gets something
  // other than a copy of their record.
  void perform_operation(const OperationSpec& op, const RequestParams& params, oa_result_header& header,
                         const std::function<void(const Json::Value&)>& read, bool use_cache);

 private:
  bool use_openssl_ = false;
  int retries_ = 3;
  int timeout_ = 5;
  std::atomic<bool> stopped_{false};
};

}  // namespace qx::utils
