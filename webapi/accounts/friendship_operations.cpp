#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kFriendshipNotice{HttpMethod::post, kWebApiHost, "/v2/users/friendship/notice.json"};
constexpr OperationSpec kFriendshipCreate{HttpMethod::post, kWebApiHost, "/v2/users/friendship/create.json"};
constexpr OperationSpec kFriendshipDestroy{HttpMethod::post, kWebApiHost, "/v2/users/friendship/destroy.json"};

// The notices of one type: the paging values only when not empty, the count always.
RequestParams notice_params(const std::string& access_token, const char* type, const std::string& since_id,
                            const std::string& max_id, const std::string& page, const std::string& count) {
  RequestParams params;
  params.add("access_token", access_token)
      .add_encoded("type", type)
      .add_if_not_empty("since_id", since_id)
      .add_if_not_empty("max_id", max_id)
      .add_if_not_empty("page", page)
      .add("count", count);
  return params;
}

// Following and ending it name the user by id, by name, by both or by neither.
RequestParams friend_params(const std::string& access_token, const std::string& user_id, const std::string& user_name) {
  RequestParams params;
  params.add("access_token", access_token)
      .add_if_not_empty("user_id", user_id)
      .add_if_not_empty("user_name", user_name);
  return params;
}

}  // namespace

void AccountOperations::openapi_users_friendship_notice_4(const std::string& access_token,
                                                          oa_users_friendship_notice_4* result,
                                                          OpenApiCallback callback, const std::string& since_id,
                                                          const std::string& max_id, const std::string& page,
                                                          const std::string& count) {
  run_operation(kFriendshipNotice, notice_params(access_token, "4", since_id, max_id, page, count), result, callback);
}

void AccountOperations::openapi_users_friendship_notice_5(const std::string& access_token,
                                                          oa_users_friendship_notice_5* result,
                                                          OpenApiCallback callback, const std::string& since_id,
                                                          const std::string& max_id, const std::string& page,
                                                          const std::string& count) {
  run_operation(kFriendshipNotice, notice_params(access_token, "5", since_id, max_id, page, count), result, callback);
}

void AccountOperations::openapi_users_friendship_create(const std::string& access_token,
                                                        oa_users_friendship_create* result, OpenApiCallback callback,
                                                        const std::string& user_id, const std::string& user_name,
                                                        int tag) {
  perform_operation(kFriendshipCreate, friend_params(access_token, user_id, user_name), result->header,
                    [result](const Json::Value& root) { read_record(root, *result); });
  result->tag = tag;
  complete(callback, *result);
}

void AccountOperations::openapi_users_friendship_destroy(const std::string& access_token,
                                                         oa_users_friendship_destroy* result, OpenApiCallback callback,
                                                         const std::string& user_id, const std::string& user_name) {
  run_operation(kFriendshipDestroy, friend_params(access_token, user_id, user_name), result, callback);
}

}  // namespace qx::utils
