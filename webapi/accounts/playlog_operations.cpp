#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kPlaylogGet{HttpMethod::get, kWebApiHost, "/v2/users/playlog/get.json", false};
constexpr OperationSpec kPlaylogDelete{HttpMethod::get, kWebApiHost, "/v2/users/playlog/delete.json"};
constexpr OperationSpec kPlaylogPush{HttpMethod::get, kWebApiHost, "/v2/users/playlog/push.json"};

// "user_type" and "user_id": a guest ("guid", exactly) is known by the device, not by a user id.
RequestParams& add_playlog_user(RequestParams& params, const OpenApiClient& client, const std::string& user_type,
                                const std::string& user_id) {
  return params.add("user_type", user_type).add("user_id", user_type == "guid" ? client.device_id() : user_id);
}

// The parameters of a deletion and a push (data only when not empty).
RequestParams playlog_change(const OpenApiClient& client, const std::string& user_type, const std::string& user_id,
                             const std::string& data) {
  RequestParams params;
  add_playlog_user(params, client, user_type, user_id).add_if_not_empty("data", data);
  return params;
}

}  // namespace

void AccountOperations::openapi_users_playlog_get(const oa_users_playlog_get_param& param, oa_users_playlog_get* result,
                                                  OpenApiCallback callback) {
  RequestParams params;
  params.add("client_id", param.client_id);
  add_playlog_user(params, *this, param.user_type, param.user_id)
      .add("start_time", param.start_time)
      .add("page", param.page)
      .add("count", param.count)
      .add_if_not_empty("end_time", param.end_time)
      .add_if_not_empty("category", param.category);
  perform_operation(kPlaylogGet, params, result->header,
                    [result](const Json::Value& root) { read_record(root, *result); });
  result->user_type = param.user_type;
  complete(callback, *result);
}

void AccountOperations::openapi_users_playlog_delete(const std::string& user_id, oa_users_playlog_delete* result,
                                                     OpenApiCallback callback, const std::string& user_type,
                                                     const std::string& data) {
  run_operation(kPlaylogDelete, playlog_change(*this, user_type, user_id, data), result, callback);
}

void AccountOperations::openapi_users_playlog_push(const std::string& user_id, oa_users_playlog_push* result,
                                                   OpenApiCallback callback, const std::string& user_type,
                                                   const std::string& data) {
  run_operation(kPlaylogPush, playlog_change(*this, user_type, user_id, data), result, callback);
}

}  // namespace qx::utils
