#include "webapi/premium/member_operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

#include "net/server_time.h"
#include "net/api_reply.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"
#include "webapi/core/signing.h"

void read_user_benefits(const Json::Value& root, oa_user_benifit& record) {
  if (!qx::utils::bind_field(root, record, qx::utils::errno_envelope())) return;
  // Each element overwrites the same members; an object with members fails at its first element.
  const Json::Value& data = qx::utils::member_of(root, "data");
  for (Json::ArrayIndex i = 0, n = qx::utils::size_of(data); i < n; ++i)
    qx::utils::read_fields(qx::utils::element_of(data, i), record, user_benefit_element_fields());
}

void read_user_vipinfo(const Json::Value& root, oa_user_vipinfo& record) {
  const Json::Value& result = qx::utils::member_of(root, "result");
  if (qx::utils::is_empty_value(result)) return;
  qx::utils::read_fields(result, record, user_vipinfo_result_fields());
  qx::utils::read_record(result, record.vip);
}

bool names_an_application(const Json::Value& element) {
  return !qx::utils::member_of(element, "appName").isNull() || !qx::utils::member_of(element, "selfName").isNull();
}

namespace qx::utils {
namespace {

constexpr OperationSpec kUserBenefits{HttpMethod::post, kWebApiHost, "/v2/uploads/show_benefits.json"};
constexpr OperationSpec kUserVipInfo{HttpMethod::get, kWebApiHost, "/v2/premiums/show/valid/member.json", true,
                                     ReadFailure::ignore};
constexpr OperationSpec kClientConfig{HttpMethod::get, kClientConfigHost, "/onlineconfig/3rdlist", true,
                                      ReadFailure::ignore};
constexpr OperationSpec kSurveyConfig{HttpMethod::get, kClientConfigHost, "/onlineconfig/fankui", false,
                                      ReadFailure::ignore};
constexpr OperationSpec kTakeVip{HttpMethod::get, kRelayHostTls, "/proxy/operators_buy_vip.json", true,
                                 ReadFailure::ignore};
constexpr OperationSpec kUserLevel{HttpMethod::get, kWebApiHost, "/v2/p/crm/getlevel.json", true, ReadFailure::ignore};

// The purchase is never asked as a mobile one; the flag is also one of the signed values.
constexpr char kMobileFlag[] = "0";
// Upper-case hex MD5 of the values sorted byte-wise and joined, so their order does not count.
std::string purchase_signature(std::array<std::string, 5> values) {
  std::sort(values.begin(), values.end());
  std::string joined;
  for (const std::string& value : values) joined += value;
  return hex_md5(joined, HexCase::upper);
}

// The purchase's reading: any reply that parses, whatever its header says, as far as it fits. One
// nested too deeply to parse reads as nothing.
void read_purchase_reply(const ApiReply& reply, oa_takevip_result& record) {
  const bool has_root = reply.kind == ApiReply::Kind::document || reply.kind == ApiReply::Kind::server_error;
  try {
    Json::Value parsed;
    if (!has_root && !parse_reply_json(reply.text, parsed)) return;
    read_record(has_root ? reply.root : parsed, record);
  } catch (const ReplyShapeError&) {
  } catch (const Json::Exception&) {
  }
}

}  // namespace

void MemberOperations::openapi_user_benifit(const std::string& access_token, oa_user_benifit* result,
                                            OpenApiCallback callback) {
  run_operation(kUserBenefits, RequestParams().add("access_token", access_token), result, callback, {},
                &read_user_benefits);
}

void MemberOperations::openapi_user_vipinfo(const std::string& access_token, const std::string& leveltype,
                                            const std::string& poid, oa_user_vipinfo* result,
                                            OpenApiCallback callback) {
  run_operation(kUserVipInfo,
                RequestParams()
                    .add("access_token", access_token)
                    .add_encoded("platform", "1")
                    .add("poid", poid)
                    .add("leveltype", leveltype),
                result, callback, {}, &read_user_vipinfo);
}

void MemberOperations::openapi_client_config(oa_client_config* result, OpenApiCallback callback, int /*unused*/) {
  run_operation(kClientConfig, RequestParams(), result, callback);
}

void MemberOperations::openapi_survey_config(oa_survey_config* result, OpenApiCallback callback) {
  run_operation(kSurveyConfig, RequestParams(), result, callback);
}

void MemberOperations::openapi_takevip_result(const std::string& timestamp, const std::string& uid,
                                              const std::string& out_order_no, oa_takevip_result* result,
                                              OpenApiCallback callback) {
  RequiredSettings settings;
  const std::string partner = settings(kVipPurchasePartner);
  const std::string secret = settings(kVipPurchaseSecret);
  if (settings.missing(result->header)) return complete(callback, *result);
  const std::string time = timestamp.empty() ? std::to_string(server_clock_seconds()) : timestamp;
  RequestParams params;
  params.add("partner", partner)
      .add("out_order_no", out_order_no)
      .add_encoded("mobile", kMobileFlag)
      .add_if_not_empty("uid", uid)
      .add("timestamp", time)
      .add_encoded("sign_type", "MD5")
      .add_encoded("sign", purchase_signature({secret, time, out_order_no, kMobileFlag, partner}));
  const ApiReply reply = request(kTakeVip, params);
  flatten_reply(reply, result->header);
  read_purchase_reply(reply, *result);
  complete(callback, *result);
}

void MemberOperations::openapi_get_user_level(const std::string& userid, oa_get_user_level* result,
                                              OpenApiCallback callback) {
  RequiredSettings settings;
  const std::string secret = settings(kClientSecret);
  if (settings.missing(result->header)) return complete(callback, *result);
  run_operation(kUserLevel, RequestParams().add("client_secret", secret).add("userid", userid), result, callback);
}

}  // namespace qx::utils
