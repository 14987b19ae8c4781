#include <algorithm>

#include "framework/common/log_manager.h"
#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kUsersMyinfo{HttpMethod::post, kWebApiHost, "/v2/users/myinfo.json"};
constexpr OperationSpec kUsersShow{HttpMethod::post, kWebApiHost, "/v2/users/show.json"};
constexpr OperationSpec kUsersShorturl{HttpMethod::post, kWebApiHost, "/v2/users/shorturl.json"};
constexpr OperationSpec kUserLevelInfo{HttpMethod::get, kLevelHost, "/api/grade/get_user_info", false,
                                       ReadFailure::keep_cached};

// "k1=v1&k2=v2" as "k1=***&k2=***": the log shows what was sent, never a token or an id.
std::string masked_values(const std::string& params) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = std::min(params.find('&', start), params.size());
    const size_t eq = params.find('=', start);
    out += eq < end ? params.substr(start, eq - start) + "=***" : params.substr(start, end - start);
    if (end == params.size()) return out;
    out += '&';
    start = end + 1;
  }
}

}  // namespace

void AccountOperations::openapi_users_myinfo(const std::string& access_token, oa_users_myinfo* result,
                                             OpenApiCallback callback) {
  RequestParams params;
  params.add("access_token", access_token);
  common::Log_Manager::instance()->log(common::Log_Manager::LM_INFO, "%s\n",
                                       masked_values(query_text(kUsersMyinfo, params)).c_str());
  run_operation(kUsersMyinfo, params, result, callback);
}

void AccountOperations::openapi_users_show(oa_users_show* result, OpenApiCallback callback, const std::string& user_id,
                                           const std::string& user_name) {
  run_operation(kUsersShow,
                RequestParams().add_if_not_empty("user_id", user_id).add_if_not_empty("user_name", user_name), result,
                callback);
}

void AccountOperations::openapi_users_shorturl(const std::string& url, oa_users_shorturl* result,
                                               OpenApiCallback callback, const std::string& user_id) {
  run_operation(kUsersShorturl, RequestParams().add_if_not_empty("user_id", user_id).add("url", url), result, callback);
}

void AccountOperations::openapi_user_level_info(const std::string& uid, oa_user_level_info* result,
                                                OpenApiCallback callback) {
  run_operation(kUserLevelInfo, RequestParams().add("uid", uid), result, callback);
}

}  // namespace qx::utils
