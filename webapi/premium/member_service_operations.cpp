#include "webapi/core/record_binder.h"
#include "webapi/premium/premium_operations.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kMemberServices{HttpMethod::post, kWebApiHost, "/v2/premiums/member/service/verify.json"};
constexpr OperationSpec kMemberServiceIcons{HttpMethod::post, kWebApiHost, "/v2/premiums/member/service/icon.json"};

}  // namespace

void PremiumOperations::openapi_member_services(const std::string& serids, const std::string& access_token,
                                                oa_member_services* result, OpenApiCallback callback,
                                                const std::string& is_wrt_log, const std::string& odshow_id,
                                                const std::string& device, const std::string& app) {
  run_operation(kMemberServices,
                RequestParams()
                    .add("access_token", access_token)
                    .add("serids", serids)
                    .add("is_wrt_log", is_wrt_log)
                    .add_if_not_empty("odshow_id", odshow_id)
                    .add_if_not_empty("device", device)
                    .add_if_not_empty("app", app),
                result, callback);
}

void PremiumOperations::openapi_member_service_icons(const std::string& serids, oa_member_service_icons* result,
                                                     OpenApiCallback callback) {
  run_operation(kMemberServiceIcons, RequestParams().add("serids", serids), result, callback);
}

}  // namespace qx::utils
