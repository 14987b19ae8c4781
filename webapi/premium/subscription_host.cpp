#include "webapi/premium/subscription_host.h"

#include "framework/text/text_convert.h"
#include "webapi/core/signing.h"

namespace qx::utils {

std::string login_ticket_cookie(const std::string& token) {
  return "pvtk=" + url_encode(token, false);
}

RequestParams& sign_subscription_query(RequestParams& params, const std::string& sign_key) {
  return params.add_encoded("sign", hex_hmac_md5(params.text(), sign_key, HexCase::lower));
}

}  // namespace qx::utils
