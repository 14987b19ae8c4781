#pragma once
// What the subscription host's requests share: the signed query and the login-ticket cookie.

#include <string>

#include "webapi/core/openapi_operation.h"

namespace qx::utils {

// The login ticket as the "pvtk" cookie, the token escaped ("pvtk=" alone for an empty one).
std::string login_ticket_cookie(const std::string& token);

// `params` followed by "sign", the lower-case hex HMAC-MD5 of their text as sent, under `sign_key`.
RequestParams& sign_subscription_query(RequestParams& params, const std::string& sign_key);

}  // namespace qx::utils
