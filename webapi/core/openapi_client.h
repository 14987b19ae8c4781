#pragma once
// The core of the web-API client: its settings and identity, and the one way every operation
// runs (run_operation: request, reading, completion). The operations themselves live in
// operation classes that derive from it virtually (webapi/core/feedback_operation.h and the
// family folders); qx::utils::PalvoOpenApi (webapi/openapi.h) is made of all of them.
// webapi/README.md tells how an operation is added.
//
// Client id ("webapi_client_id"), client secret ("webapi_client_secret") and the hosts of the
// roles are deployment settings of the services file; none is ever traced or logged.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "net/result_header.h"
#include "webapi/core/openapi_operation.h"
#include "webapi/core/record_fields.h"

namespace qx::utils {

struct ApiReply;

// When the current user's "Software\PalVo" key holds "show_info" = "clientinfo", writes
// "client_type" = "new" (an install kind is set) or "old". Anything else writes nothing.
void mark_client_type();
// The process-wide install-kind text read by mark_client_type (nothing in this system sets it).
std::string& install_kind_text();

// The reading of run_operation: the record's own field list.
struct OwnReading {};

class OpenApiClient {
 public:
  virtual ~OpenApiClient();
  OpenApiClient(const OpenApiClient&) = delete;
  OpenApiClient& operator=(const OpenApiClient&) = delete;

  // Prefer a host-provided TLS transport for every later request of the process.
  virtual void set_use_openssl(bool on);
  void set_retries(const int& retries) { retries_ = retries; }
  void set_stopped(bool stopped) { stopped_ = stopped; }
  // The clock that operations take today's date and the current time from: the system clock
  // unless replaced (tests fix it). Empty restores the system clock.
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  void set_wall_clock(WallClock clock) { wall_clock_ = std::move(clock); }
  int retries() const { return retries_; }
  int timeout() const { return timeout_; }
  bool stopped() const { return stopped_; }

  std::string client_id() const;
  // "" when the deployment has none (operations that send it then fail locally).
  std::string client_secret() const;
  std::string get_client_secret() const { return client_secret(); }
  // The 40-character device identity (peer block allowed).
  std::string device_id() const;
  // mark_client_type, then the client id.
  std::string client_id_marked() const;
  void remove_response_cache(const std::string& url);

 protected:
  OpenApiClient();
  OpenApiClient(const int& retries, const int& timeout);

  using ReplyReader = std::function<void(const Json::Value& root)>;

  // One operation: the request of `op` (the client id first unless the row says otherwise, then
  // `params`), the reply read into `result` when its header code is 0 (by the record's own field
  // list, another field list, or a function (const Json::Value&, Record&)), then `callback` once
  // with a copy of the record unless it is empty or the client is stopped. The reading needs
  // record_binder.h in the operation's file.
  template <class Record, class Reading = OwnReading>
  void run_operation(const OperationSpec& op, const RequestParams& params, Record* result,
                     const OpenApiCallback& callback, const RequestOptions& options = {},
                     const Reading& reading = {}) {
    perform_operation(op, params, result->header, reader_for(*result, reading), options);
    complete(callback, *result);
  }

  // The request and the reading of run_operation, without the completion: the header set from the
  // reply; when its code is 0, `read` with the reply's document; a failure of the reading handled
  // as the row's ReadFailure says. Returns the reply's text ("" after a failed transfer).
  std::string perform_operation(const OperationSpec& op, const RequestParams& params, oa_result_header& header,
                                const ReplyReader& read, const RequestOptions& options = {});

  // The request alone, its reply parsed once and kept apart by kind (net/api_reply.h), for
  // operations that read it their own way.
  ApiReply request(const OperationSpec& op, const RequestParams& params, const RequestOptions& options = {});

  // Where a request of `op` goes: the role's base, the path and its tail, and for a GET "?" and
  // the query (when there is one). A POST's body is query_text.
  std::string request_url(const OperationSpec& op, const RequestParams& params, const RequestOptions& options) const;
  std::string query_text(const OperationSpec& op, const RequestParams& params) const;

  std::chrono::system_clock::time_point now() const {
    return wall_clock_ ? wall_clock_() : std::chrono::system_clock::now();
  }

  // Calls `callback` once with `payload` (a record copy or a pointer, a text or nothing inside a
  // boost::any, or the arguments of a typed callback) unless it is empty or the client is stopped.
  template <class Callback, class... Payload>
  void complete(const Callback& callback, Payload&&... payload) const {
    if (callback && !stopped()) callback(std::forward<Payload>(payload)...);
  }

 private:
  template <class Record, class Reading>
  static ReplyReader reader_for(Record& record, const Reading& reading) {
    if constexpr (std::is_same_v<Reading, OwnReading>)
      return [&record](const Json::Value& root) { read_record(root, record); };
    else if constexpr (std::is_invocable_v<const Reading&, const Json::Value&, Record&>)
      return [&record, &reading](const Json::Value& root) { reading(root, record); };
    else
      return [&record, &reading](const Json::Value& root) { read_fields(root, record, reading); };
  }

  bool use_openssl_ = false;
  int retries_ = 3;
  int timeout_ = 5;
  std::atomic<bool> stopped_{false};
  WallClock wall_clock_;
};

}  // namespace qx::utils
