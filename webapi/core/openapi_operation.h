#pragma once
// What a web-API operation is made of: one row of facts (OperationSpec), its parameters in order
// (RequestParams), the extras of its request (RequestOptions) and the failure its reading throws.
// webapi/README.md shows how they come together.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "webapi/core/host_roles.h"

struct oa_result_header;

namespace qx::utils {

using OpenApiCallback = std::function<void(boost::any)>;

enum class HttpMethod { get, post };

// What a reply that cannot be read into its record leaves behind.
enum class ReadFailure {
  drop_cached,  // code -3; a GET also drops the cached reply of its URL (a POST drops nothing)
  keep_cached,  // code -3; the cached reply stays
  ignore,       // the reading stops, the code stays as the transport set it
  code_404,     // code 404; the cached reply stays
};

// How many passes and how long each: the client's own retry count and time-out, or 3 and 5.
enum class Tries { client, fixed_3_5 };

struct OperationSpec {
  HttpMethod method;
  const HostRole& host;
  const char* path;
  // The client's own id goes first. Operations that send another id (a request record's, or the
  // one of client_id_marked) set this to false and add it first themselves.
  bool sends_client_id = true;
  ReadFailure read_failure = ReadFailure::drop_cached;
  Tries tries = Tries::client;
  // A failure the operation takes as success (a server's answer that the change was made before):
  // when this says so, the code becomes 0, type and description stay, and the reply is read.
  bool (*taken_as_success)(const oa_result_header& header) = nullptr;
};

// The parameters after "client_id", in the order added, as "key=value" pairs joined by "&". Every
// value is percent-encoded exactly once (unreserved characters stay as they are, so well-formed
// values go out byte-identical); keys are the operations' own literals.
class RequestParams {
 public:
  RequestParams& add(const char* key, const std::string& value);
  RequestParams& add(const char* key, const char* value) { return add(key, std::string(value)); }
  RequestParams& add(const char* key, int value);
  RequestParams& add(const char* key, int64_t value);
  RequestParams& add_if_not_empty(const char* key, const std::string& value);
  RequestParams& add_if(bool condition, const char* key, const std::string& value);
  // A value that goes out as given: one the operation escaped itself (url_encode of a value, a
  // signature) or a literal of the operation ("person:" + an escaped id, "releasedate:desc").
  RequestParams& add_encoded(const char* key, const std::string& value);

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // The escaping of `add`.
  static std::string encode(const std::string& value);

 private:
  std::string text_;
};

// The rest of a request, besides its row and its parameters.
struct RequestOptions {
  bool use_cache = false;  // the response cache may answer a GET with a reply of today
  std::string path_tail;   // appended to the row's path ("/filter/" + version)
  std::string cookie;      // the Cookie header of every attempt ("" = none)

  RequestOptions& cached(bool on) {
    use_cache = on;
    return *this;
  }
  RequestOptions& tail(std::string text) {
    path_tail = std::move(text);
    return *this;
  }
  RequestOptions& with_cookie(std::string text) {
    cookie = std::move(text);
    return *this;
  }
};

// Thrown by readings when a reply value has a kind the record cannot take; the operation then
// applies its row's ReadFailure. The text names the key.
class ReplyShapeError : public std::runtime_error {
 public:
  explicit ReplyShapeError(const std::string& key) : std::runtime_error(key) {}
};

}  // namespace qx::utils
