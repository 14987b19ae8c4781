#pragma once
// What every web-API operation shares. An operation is one row of facts (method, host role,
// path), its parameters in order, and a reader that copies reply members into its record:
//
//   constexpr OperationSpec kUsersShow{HttpMethod::post, kWebApiHost, "/v2/users/show.json"};
//   void read_users_show(const Json::Value& root, oa_users_show& r) { ... }
//   void PalvoOpenApi::openapi_users_show(oa_users_show* result, OpenApiCallback callback,
//                                         const std::string& user_id, const std::string& user_name) {
//     run_operation(kUsersShow, RequestParams().add_if_not_empty("user_id", user_id)
//                                              .add_if_not_empty("user_name", user_name),
//                   result, callback, read_users_show);
//   }

#include <json/json.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <boost/any.hpp>

namespace qx::utils {

using OpenApiCallback = std::function<void(boost::any)>;

enum class HttpMethod { get, post };

// A family of services: its scheme is fixed, its host name is a deployment setting.
struct HostRole {
  const char* setting_key;
  const char* scheme;
  const char* default_host;
};
inline constexpr HostRole kWebApiHost{"webapi_host", "https", "openapi.palvo.example"};

// "<scheme>://<host>" of the role, the host from the services file.
std::string host_base_url(const HostRole& role);

struct OperationSpec {
  HttpMethod method;
  const HostRole& host;
  const char* path;
  bool sends_client_id = true;
  // A GET whose reply cannot be read drops its cached copy unless this is set.
  bool keeps_cache_on_read_failure = false;
};

// The parameters after "client_id" (which the operation puts first unless its row says it sends
// none), in the order they are added; every value is percent-encoded exactly once, so unreserved
// characters stay as they are. Keys are the operations' own literals.
class RequestParams {
 public:
  RequestParams& add(const char* key, const std::string& value);
  RequestParams& add(const char* key, int value);
  RequestParams& add_if_not_empty(const char* key, const std::string& value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Thrown by record readers when a reply value has the wrong kind; the operation then reports -3.
class ReplyShapeError : public std::runtime_error {
 public:
  explicit ReplyShapeError(const char* key) : std::runtime_error(key) {}
};

}  // namespace qx::utils
