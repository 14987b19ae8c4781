#include <cstdint>
#include <ctime>

#include "net/server_time.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"
#include "webapi/core/signing.h"
#include "webapi/premium/premium_operations.h"

namespace qx::utils {
namespace {

// One signed request of the VIP host, and which of the optional values of `info` it sends.
struct SpeedUpCall {
  OperationSpec row;
  bool sends_task;      // "op_sign" and "task_id"
  bool sends_operator;  // "operator_type", and "dial_acct" for a dial-up line
  bool asks_operator_task;
};

constexpr OperationSpec speed_up_row(const char* path) {
  return {HttpMethod::post, kVipHost, path, false, ReadFailure::drop_cached, Tries::fixed_3_5};
}

constexpr SpeedUpCall kSpeedUpState{speed_up_row("/api/get_speed_up_state.html"), false, false, false};
constexpr SpeedUpCall kOperatorInfo{speed_up_row("/api/get_operator_info.html"), false, false, false};
constexpr SpeedUpCall kTaskInfo{speed_up_row("/api/get_task_info.html"), true, false, true};
constexpr SpeedUpCall kDoSpeedUp{speed_up_row("/api/do_speed_up.html"), true, true, false};

// The operator type of a dial-up line, whose account then goes with a speed-up request.
constexpr char kDialUpOperator[] = "2";
// The body of `call`: its values in ascending order of their keys, then "sign", the HMAC-MD5 of
// everything before it, as sent. False (and -2 in `header`) when a key is not set.
bool signed_body(const SpeedUpCall& call, const std::string& timestamp, const std::string& uid,
                 const oa_get_operator_info& info, RequestParams& body, oa_result_header& header) {
  RequiredSettings settings;
  const std::string pub_key = settings(kVipPubKey);
  const std::string sign_key = settings(kVipSignKey);
  if (settings.missing(header)) return false;
  const bool dial_up = info.operator_type == kDialUpOperator && !info.dial_acct.empty();
  body.add("api_version", "1.0")
      .add_if(call.sends_operator && dial_up, "dial_acct", info.dial_acct)
      .add_if(call.sends_task && !info.op_sign.empty(), "op_sign", info.op_sign)
      .add_if(call.sends_operator && !info.operator_type.empty(), "operator_type", info.operator_type)
      .add("pub_key", pub_key)
      .add("sign_type", "MD5")
      .add_if(call.sends_task && !info.task_id.empty(), "task_id", info.task_id)
      .add_if(call.asks_operator_task, "task_type", "operator_info");
  if (timestamp.empty())
    body.add("timestamp", server_clock_seconds());
  else
    body.add("timestamp", timestamp);
  body.add_if_not_empty("uid", uid);
  body.add_encoded("sign", hex_hmac_md5(body.text(), sign_key, HexCase::lower));
  return true;
}

const oa_get_operator_info& no_info() {
  static const oa_get_operator_info none;
  return none;
}

}  // namespace

void PremiumOperations::openapi_get_speed_up_state(const std::string& timestamp, const std::string& uid,
                                                   oa_get_speed_up_state* result, OpenApiCallback callback) {
  RequestParams body;
  if (!signed_body(kSpeedUpState, timestamp, uid, no_info(), body, result->header)) return complete(callback, *result);
  run_operation(kSpeedUpState.row, body, result, callback);
}

void PremiumOperations::openapi_get_operator_info(const std::string& timestamp, const std::string& uid,
                                                  oa_get_operator_info* result, OpenApiCallback callback) {
  RequestParams body;
  if (!signed_body(kOperatorInfo, timestamp, uid, no_info(), body, result->header)) return complete(callback, *result);
  run_operation(kOperatorInfo.row, body, result, callback);
}

void PremiumOperations::openapi_get_task_info(const std::string& timestamp, const std::string& uid,
                                              oa_get_operator_info* result, const oa_get_operator_info& info,
                                              OpenApiCallback callback) {
  // Taken before anything is written: `info` may be the record being filled.
  const std::string operator_type = info.operator_type;
  RequestParams body;
  if (!signed_body(kTaskInfo, timestamp, uid, info, body, result->header)) return complete(callback, *result);
  const auto reading = [&operator_type](const Json::Value& root, oa_get_operator_info& record) {
    read_fields(root, record, task_info_fields());
    record.operator_type = operator_type;
  };
  run_operation(kTaskInfo.row, body, result, callback, {}, reading);
}

void PremiumOperations::openapi_do_speed_up(const std::string& timestamp, const std::string& uid,
                                            oa_do_speed_up* result, const oa_get_operator_info& info,
                                            OpenApiCallback callback) {
  RequestParams body;
  if (!signed_body(kDoSpeedUp, timestamp, uid, info, body, result->header)) return complete(callback, *result);
  run_operation(kDoSpeedUp.row, body, result, callback);
}

}  // namespace qx::utils
