#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kUsersShow{HttpMethod::post, kWebApiHost, "/v2/users/show.json"};

}  // namespace

void AccountOperations::openapi_users_show(oa_users_show* result, OpenApiCallback callback, const std::string& user_id,
                                           const std::string& user_name) {
  run_operation(kUsersShow, RequestParams().add_if_not_empty("user_id", user_id).add_if_not_empty("user_name", user_name),
                result, callback);
}

}  // namespace qx::utils
