#include <algorithm>
#include <cctype>

#include "framework/text/text_convert.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"
#include "webapi/core/signing.h"
#include "webapi/premium/premium_operations.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kNewInstall{HttpMethod::post, kActivityHost, "/ac/sign/zeb_new_install", false};
constexpr OperationSpec kGetReward{HttpMethod::post, kActivityHost, "/ac/sign/zeb_get_reward", false};

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The reply's "errno" and "errmsg" into the header, and from there into the record; a reply
// without an "errno" leaves everything as it was.
void read_newuser_result(const Json::Value& root, oa_newuser_result& record) {
  if (is_empty_value(member_of(root, "errno"))) return;
  read_fields(root, record, std::make_tuple(errno_envelope()));
  record.error_no = record.header.code;
  record.errmsg = record.header.description;
}

}  // namespace

void PremiumOperations::openapi_new_install(std::string uid, std::string token, std::string, oa_newuser_result* result,
                                            OpenApiCallback callback) {
  run_reward(kNewInstall, true, uid, token, result, callback);
}

void PremiumOperations::openapi_get_reward(std::string uid, std::string token, std::string, oa_newuser_result* result,
                                           OpenApiCallback callback) {
  run_reward(kGetReward, false, uid, token, result, callback);
}

// The user, the login ticket and the device (in lower case), with a ticket that binds device and
// user: the lower-case hex MD5 of "<device>_<uid>_<salt>" over the values as given.
void PremiumOperations::run_reward(const OperationSpec& row, bool token_first, const std::string& uid,
                                   const std::string& token, oa_newuser_result* result,
                                   const OpenApiCallback& callback) {
  RequiredSettings settings;
  const std::string salt = settings(kActivityTicketSalt);
  if (settings.missing(result->header)) return complete(callback, *result);
  const std::string device = lower_case(device_id());
  const std::string pvtk = url_encode(token, false);
  RequestParams body;
  body.add("uid", uid);
  if (token_first) body.add_encoded("pvtk", pvtk);
  body.add("dev_id", device);
  if (!token_first) body.add_encoded("pvtk", pvtk);
  body.add_encoded("dev_type", "zeb")
      .add_encoded("nu_tag", "1")
      .add_encoded("ticket", hex_md5(device + "_" + uid + "_" + salt, HexCase::lower));
  run_operation(row, body, result, callback, {}, &read_newuser_result);
}

}  // namespace qx::utils
