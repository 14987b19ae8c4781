#include "webapi/core/openapi_client.h"

#include <utility>

#include "framework/identity/device_identity.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/safe_convert.h"
#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"
#include "net/api_reply.h"
#include "net/openapi_caller.h"
#include "net/response_cache.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {

std::string RequestParams::encode(const std::string& value) { return url_encode(value, true); }

RequestParams& RequestParams::add_encoded(const char* key, const std::string& value) {
  if (!text_.empty()) text_ += '&';
  text_ += key;
  text_ += '=';
  text_ += value;
  return *this;
}

RequestParams& RequestParams::add(const char* key, const std::string& value) { return add_encoded(key, encode(value)); }

RequestParams& RequestParams::add(const char* key, int value) { return add(key, to_string_or_empty<int>(value)); }

RequestParams& RequestParams::add(const char* key, int64_t value) {
  return add(key, to_string_or_empty<long long>(value));
}

RequestParams& RequestParams::add_if_not_empty(const char* key, const std::string& value) {
  return add_if(!value.empty(), key, value);
}

RequestParams& RequestParams::add_if(bool condition, const char* key, const std::string& value) {
  return condition ? add(key, value) : *this;
}

OpenApiClient::OpenApiClient() = default;

OpenApiClient::OpenApiClient(const int& retries, const int& timeout) : retries_(retries), timeout_(timeout) {}

OpenApiClient::~OpenApiClient() = default;

void OpenApiClient::set_use_openssl(bool on) {
  use_openssl_ = on;
  set_use_openssl_flag(on);
}

std::string OpenApiClient::client_id() const { return service_setting("webapi_client_id", "3f9d0a6c7e21b4c8"); }

std::string OpenApiClient::client_secret() const { return service_setting(kClientSecret, ""); }

std::string OpenApiClient::device_id() const { return get_device_id(true); }

std::string OpenApiClient::client_id_marked() const {
  mark_client_type();
  return client_id();
}

std::string& install_kind_text() {
  static std::string text;
  return text;
}

void mark_client_type() {
  RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo", false);
  std::wstring show_info;
  if (!key.is_open() || !key.read_string(L"show_info", show_info) || show_info != L"clientinfo") return;
  key.write_string(L"client_type", install_kind_text().empty() ? L"old" : L"new");
}

void OpenApiClient::remove_response_cache(const std::string& url) { RemoveResponseCache(url); }

std::string OpenApiClient::query_text(const OperationSpec& op, const RequestParams& params) const {
  if (!op.sends_client_id) return params.text();
  std::string text = "client_id=" + RequestParams::encode(client_id());
  if (!params.empty()) text += '&' + params.text();
  return text;
}

std::string OpenApiClient::request_url(const OperationSpec& op, const RequestParams& params,
                                       const RequestOptions& options) const {
  std::string url = host_base_url(op.host) + op.path + options.path_tail;
  if (op.method == HttpMethod::get) {
    const std::string query = query_text(op, params);
    if (!query.empty()) url += '?' + query;
  }
  return url;
}

ApiReply OpenApiClient::request(const OperationSpec& op, const RequestParams& params, const RequestOptions& options) {
  const bool fixed = op.tries == Tries::fixed_3_5;
  const int retries = fixed ? 3 : retries_;
  const int timeout = fixed ? 5 : timeout_;
  const std::string body = op.method == HttpMethod::get ? std::string() : query_text(op, params);
  PalvoOpenApiCaller caller;
  if (!options.cookie.empty()) caller.SetCookie(options.cookie);
  return caller.Request(request_url(op, params, options), op.method == HttpMethod::get ? nullptr : &body, retries,
                        timeout, options.use_cache);
}

std::string OpenApiClient::perform_operation(const OperationSpec& op, const RequestParams& params,
                                             oa_result_header& header, const ReplyReader& read,
                                             const RequestOptions& options) {
  ApiReply reply = request(op, params, options);
  flatten_reply(reply, header);
  if (header.code != 0 && op.taken_as_success != nullptr && op.taken_as_success(header)) header.code = 0;
  if (header.code != 0) return std::move(reply.text);
  try {
    // A success without a body has no document to read.
    if (reply.kind != ApiReply::Kind::document && reply.kind != ApiReply::Kind::server_error)
      throw ReplyShapeError("reply");
    read(reply.root);
    return std::move(reply.text);
  } catch (const ReplyShapeError&) {
  } catch (const Json::Exception&) {
  }
  switch (op.read_failure) {
    case ReadFailure::drop_cached:
      header.code = -3;
      // A POST changed something: its reply is never answered from the cache anyway.
      if (op.method == HttpMethod::get) remove_response_cache(request_url(op, params, options));
      break;
    case ReadFailure::keep_cached: header.code = -3; break;
    case ReadFailure::ignore: break;
    case ReadFailure::code_404: header.code = 404; break;
  }
  return std::move(reply.text);
}

}  // namespace qx::utils
