#include "webapi/core/openapi.h"

#include "framework/utils/device_identity.h"
#include "framework/utils/reg_edit.h"
#include "framework/utils/safe_convert.h"
#include "framework/utils/service_settings.h"
#include "framework/utils/text_convert.h"
#include "net/api_reply.h"
#include "net/openapi_caller.h"
#include "net/response_cache.h"

namespace qx::utils {
namespace {

std::string encode_value(const std::string& value) { return url_encode(value, true); }

}  // namespace

std::string host_base_url(const HostRole& role) {
  return std::string(role.scheme) + "://" + service_setting(role.setting_key, role.default_host);
}

RequestParams& RequestParams::add(const char* key, const std::string& value) {
  if (!text_.empty()) text_ += '&';
  text_ += key;
  text_ += '=';
  text_ += encode_value(value);
  return *this;
}

RequestParams& RequestParams::add(const char* key, int value) { return add(key, to_string_or_empty<int>(value)); }

RequestParams& RequestParams::add_if_not_empty(const char* key, const std::string& value) {
  return value.empty() ? *this : add(key, value);
}

PalvoOpenApi::PalvoOpenApi() = default;

PalvoOpenApi::PalvoOpenApi(const int& retries, const int& timeout) : retries_(retries), timeout_(timeout) {}

PalvoOpenApi::~PalvoOpenApi() = default;

void PalvoOpenApi::set_use_openssl(bool on) {
  use_openssl_ = on;
  set_use_openssl_flag(on);
}

std::string PalvoOpenApi::client_id() const { return service_setting("webapi_client_id", "3f9d0a6c7e21b4c8"); }

std::string PalvoOpenApi::client_secret() const { return service_setting("webapi_client_secret", ""); }

std::string PalvoOpenApi::device_id() const { return get_device_id(true); }

std::string PalvoOpenApi::client_id_marked() const {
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

void PalvoOpenApi::remove_response_cache(const std::string& url) { RemoveResponseCache(url); }

void PalvoOpenApi::perform_operation(const OperationSpec& op, const RequestParams& params, oa_result_header& header,
                                     const std::function<void(const Json::Value&)>& read, bool use_cache) {
  std::string text = op.sends_client_id ? "client_id=" + encode_value(client_id()) : std::string();
  if (!text.empty() && !params.text().empty()) text += '&';
  text += params.text();

  const bool is_get = op.method == HttpMethod::get;
  const std::string url = host_base_url(op.host) + op.path + (is_get && !text.empty() ? "?" + text : std::string());
  std::string reply;
  {
    PalvoOpenApiCaller caller;
    reply = is_get ? caller.Get(url, &header, retries_, timeout_, use_cache)
                   : caller.Post(url, text, &header, retries_, timeout_, use_cache);
  }
  if (header.code != 0) return;
  try {
    Json::Value root;
    if (!parse_reply_json(reply, root)) throw ReplyShapeError("reply");
    read(root);
  } catch (const std::exception&) {
    header.code = -3;
    if (is_get && !op.keeps_cache_on_read_failure) remove_response_cache(url);
  }
}

}  // namespace qx::utils
