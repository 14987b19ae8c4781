#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kVideosByUser{HttpMethod::get, kWebApiHost, "/v2/videos/by_user.json"};

}  // namespace

void AccountOperations::openapi_videos_by_user(oa_videos_by_user* result, OpenApiCallback callback,
                                               const std::string& user_id, const std::string& user_name,
                                               const std::string& orderby, const std::string& state, int page,
                                               int count) {
  run_operation(kVideosByUser,
                RequestParams()
                    .add_if_not_empty("user_id", user_id)
                    .add_if_not_empty("user_name", user_name)
                    .add("state", state)
                    .add("orderby", orderby)
                    .add("page", page)
                    .add("count", count),
                result, callback);
}

}  // namespace qx::utils
