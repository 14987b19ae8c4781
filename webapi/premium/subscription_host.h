#pragma once
// What the subscription host's requests share: the signed query and the login-ticket cookie.

#include <string>

#include "webapi/core/deployment_keys.h"
#include "webapi/core/openapi_operation.h"
#include "webapi/core/record_binder.h"
#include "webapi/premium/member_operations.h"

namespace qx::utils {

// The login ticket as the "pvtk" cookie, the token escaped ("pvtk=" alone for an empty one).
std::string login_ticket_cookie(const std::string& token);

// `params` followed by "sign", the lower-case hex HMAC-MD5 of their text as sent, under `sign_key`.
RequestParams& sign_subscription_query(RequestParams& params, const std::string& sign_key);

template <class Record, class Reading>
void MemberOperations::run_signed(const OperationSpec& row, const std::string& token, RequestParams params,
                                  Record* result, const OpenApiCallback& callback, const Reading& reading) {
  RequiredSettings settings;
  const std::string sign_key = settings(kSubscriptionSignKey);
  if (settings.missing(result->header)) return complete(callback, *result);
  run_operation(row, sign_subscription_query(params, sign_key), result, callback,
                RequestOptions().with_cookie(login_ticket_cookie(token)), reading);
}

}  // namespace qx::utils
