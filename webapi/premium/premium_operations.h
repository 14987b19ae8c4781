#pragma once
// Operations on the premium account, tickets and payment, member services, signed speed-up and
// activity rewards. A part of qx::utils::PalvoOpenApi.
//
// Settings they cannot go without: "webapi_client_secret" (the ticket list), "vip_pub_key" and
// "vip_sign_key" (speed-up), "activity_ticket_salt" (rewards). Without them an operation sends
// nothing and completes with -2, "Config", "MissingSetting".

#include <string>

#include "webapi/core/openapi_client.h"
#include "webapi/premium/premium_records.h"
#include "webapi/premium/speed_up_records.h"

namespace qx::utils {

class PremiumOperations : public virtual OpenApiClient {
 public:
  void openapi_premiums_account_myinfo(const std::string& access_token, oa_premiums_account_myinfo* result,
                                       OpenApiCallback callback);
  // The four ints go out in decimal; the client secret goes with them.
  void openapi_premiums_account_mytickets(const std::string& access_token, oa_premiums_account_mytickets* result,
                                          int state, OpenApiCallback callback, int type, int page, int count);
  // Only the premiums with a show are kept.
  void openapi_premiums_consume_by_me(const std::string& access_token, oa_premiums_consume_by_me* result,
                                      OpenApiCallback callback, const std::string& page, const std::string& count);
  // Sends the request record's client id and secret, not the client's own.
  void openapi_premiums_ticket_consume(const oa_premiums_ticket_consume_param& param,
                                       oa_premiums_ticket_consume* result, OpenApiCallback callback);
  // A GET of the premium-API host; with a `token`, through the passport host's cross
  // authentication, which is handed the premium-API address.
  void openapi_pay_qrcode(const std::string& token, const std::string& psid, const std::string& pstype,
                          oa_pay_qrcode* result, OpenApiCallback callback, const std::string& sources);

  // Member services by service id (`odshow_id`, `device` and `app` sent only when not empty).
  void openapi_member_services(const std::string& serids, const std::string& access_token, oa_member_services* result,
                               OpenApiCallback callback, const std::string& is_wrt_log, const std::string& odshow_id,
                               const std::string& device, const std::string& app);
  void openapi_member_service_icons(const std::string& serids, oa_member_service_icons* result,
                                    OpenApiCallback callback);

  // Signed requests of the VIP host, 3 passes of at most 5 s each. An empty `timestamp` takes the
  // server's clock (a request to the desktop site first); an empty `uid` is not sent. `info`, as
  // an operator information filled it, says which task and operator the request is about.
  void openapi_get_speed_up_state(const std::string& timestamp, const std::string& uid, oa_get_speed_up_state* result,
                                  OpenApiCallback callback);
  void openapi_get_operator_info(const std::string& timestamp, const std::string& uid, oa_get_operator_info* result,
                                 OpenApiCallback callback);
  // Refreshes op_sign, dial_acct and band_widths; the operator type becomes `info`'s once the
  // reply was read. `info` may be `*result`.
  void openapi_get_task_info(const std::string& timestamp, const std::string& uid, oa_get_operator_info* result,
                             const oa_get_operator_info& info, OpenApiCallback callback);
  void openapi_do_speed_up(const std::string& timestamp, const std::string& uid, oa_do_speed_up* result,
                           const oa_get_operator_info& info, OpenApiCallback callback);

  // The activity host's new-user campaign, for this device and the user `uid` with the login
  // ticket `token`. The third text is not used. The reply's "errno" and "errmsg" become the
  // header's code and description.
  void openapi_new_install(std::string uid, std::string token, std::string unused, oa_newuser_result* result,
                           OpenApiCallback callback);
  void openapi_get_reward(std::string uid, std::string token, std::string unused, oa_newuser_result* result,
                          OpenApiCallback callback);

 private:
  // One of the two reward requests, which differ in their path and in whether the login ticket
  // goes before the device or after it.
  void run_reward(const OperationSpec& row, bool token_first, const std::string& uid, const std::string& token,
                  oa_newuser_result* result, const OpenApiCallback& callback);
};

}  // namespace qx::utils
