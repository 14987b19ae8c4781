#include "framework/text/text_convert.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"
#include "webapi/premium/premium_operations.h"

bool names_its_show(const Json::Value& element) {
  oa_premiums_consume_by_me_item values;
  qx::utils::read_fields(element, values, consumed_premium_values());
  return qx::utils::size_of(qx::utils::member_of(element, "show")) != 0;
}

namespace qx::utils {
namespace {

constexpr OperationSpec kAccountMyinfo{HttpMethod::post, kWebApiHost, "/v2/premiums/account/myinfo.json"};
constexpr OperationSpec kAccountMytickets{HttpMethod::post, kWebApiHost, "/v2/premiums/account/mytickets.json"};
constexpr OperationSpec kConsumeByMe{HttpMethod::post, kWebApiHost, "/v2/premiums/consume/by_me.json"};
// The request record's client id goes first instead of the client's own.
constexpr OperationSpec kTicketConsume{HttpMethod::post, kWebApiHost, "/v2/premiums/ticket/consume.json", false};
constexpr OperationSpec kPayQrcode{HttpMethod::get, kPremiumApiHost, "/proxy/get_qrcode.json", false};
// The passport host signs the user in with `token` and hands the request on to "url".
constexpr OperationSpec kCrossAuth{HttpMethod::get, kPassportHost, "/user/crossauth", false};

}  // namespace

void PremiumOperations::openapi_premiums_account_myinfo(const std::string& access_token,
                                                        oa_premiums_account_myinfo* result, OpenApiCallback callback) {
  run_operation(kAccountMyinfo, RequestParams().add("access_token", access_token), result, callback);
}

void PremiumOperations::openapi_premiums_account_mytickets(const std::string& access_token,
                                                           oa_premiums_account_mytickets* result, int state,
                                                           OpenApiCallback callback, int type, int page, int count) {
  RequiredSettings settings;
  const std::string secret = settings(kClientSecret);
  if (settings.missing(result->header)) return complete(callback, *result);
  run_operation(kAccountMytickets,
                RequestParams()
                    .add("client_secret", secret)
                    .add("access_token", access_token)
                    .add("state", state)
                    .add("type", type)
                    .add("page", page)
                    .add("count", count),
                result, callback);
}

void PremiumOperations::openapi_premiums_consume_by_me(const std::string& access_token,
                                                       oa_premiums_consume_by_me* result, OpenApiCallback callback,
                                                       const std::string& page, const std::string& count) {
  run_operation(kConsumeByMe, RequestParams().add("access_token", access_token).add("page", page).add("count", count),
                result, callback);
}

void PremiumOperations::openapi_premiums_ticket_consume(const oa_premiums_ticket_consume_param& param,
                                                        oa_premiums_ticket_consume* result, OpenApiCallback callback) {
  run_operation(kTicketConsume,
                RequestParams()
                    .add("client_id", param.client_id)
                    .add("access_token", param.access_token)
                    .add("client_secret", param.client_secret)
                    .add("ps_id", param.ps_id)
                    .add("ps_type", param.ps_type)
                    .add("pay_type", param.pay_type)
                    .add_if_not_empty("ticket_code", param.ticket_code),
                result, callback);
}

void PremiumOperations::openapi_pay_qrcode(const std::string& token, const std::string& psid, const std::string& pstype,
                                           oa_pay_qrcode* result, OpenApiCallback callback,
                                           const std::string& sources) {
  RequestParams query;
  query.add("pstype", pstype).add("psid", psid).add("sources", sources);
  if (token.empty()) return run_operation(kPayQrcode, query, result, callback);
  // The premium-API address travels as one value: every ":", "/", "?", "&" and "=" escaped (and
  // the escapes of its own values once more), its dots kept.
  RequestParams cross_auth;
  cross_auth.add("token", token).add_encoded("url", url_encode(request_url(kPayQrcode, query, {}), true));
  run_operation(kCrossAuth, cross_auth, result, callback);
}

}  // namespace qx::utils
