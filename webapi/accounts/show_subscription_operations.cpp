#include "webapi/accounts/playlist_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

// The server's answer to subscribing to a show that is subscribed already.
bool subscription_exists(const oa_result_header& header) {
  return header.description.find("favorite object has exists") != std::string::npos;
}

constexpr OperationSpec kSubscribeGet{HttpMethod::get, kWebApiHost, "/v2/users/subscribe/get.json"};
constexpr OperationSpec kSubscribeCreate{
    HttpMethod::get, kWebApiHost,        "/v2/users/subscribe/create.json", true, ReadFailure::drop_cached,
    Tries::client,   subscription_exists};
constexpr OperationSpec kSubscribeCancel{HttpMethod::get, kWebApiHost, "/v2/users/subscribe/cancel.json"};
constexpr OperationSpec kSubscribeState{HttpMethod::get, kWebApiHost, "/v2/users/subscribe/state.json"};

RequestParams show_change(const std::string& access_token, const std::string& show_id) {
  return RequestParams().add("access_token", access_token).add("show_id", show_id);
}

}  // namespace

void PlaylistOperations::openapi_users_subscribe_get(const std::string& access_token, oa_users_subscribe_get* result,
                                                     OpenApiCallback callback, const std::string& page,
                                                     const std::string& count) {
  using R = oa_users_subscribe_get;
  // The page the caller asked for, not the reply's, between the total and the shows.
  const auto reading = [&page](const Json::Value& root, R& record) {
    read_fields(root, record, std::make_tuple(field("total", &R::total)));
    record.page = page;
    read_fields(root, record, std::make_tuple(list("shows", &R::shows)));
  };
  run_operation(kSubscribeGet, RequestParams().add("access_token", access_token).add("page", page).add("count", count),
                result, callback, {}, reading);
}

void PlaylistOperations::openapi_users_subscribe_create(const std::string& access_token, const std::string& show_id,
                                                        oa_users_subscribe_create* result, OpenApiCallback callback) {
  run_operation(kSubscribeCreate, show_change(access_token, show_id), result, callback);
}

void PlaylistOperations::openapi_users_subscribe_cancel(const std::string& access_token, const std::string& show_id,
                                                        oa_users_subscribe_cancel* result, OpenApiCallback callback) {
  run_operation(kSubscribeCancel, show_change(access_token, show_id), result, callback);
}

void PlaylistOperations::openapi_users_subscribe_state(const std::string& access_token, const std::string& type,
                                                       const std::string& id, oa_users_subscribe_state* result,
                                                       OpenApiCallback callback) {
  run_operation(kSubscribeState, RequestParams().add("access_token", access_token).add("type", type).add("id", id),
                result, callback);
}

}  // namespace qx::utils
