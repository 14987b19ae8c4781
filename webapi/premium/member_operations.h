#pragma once
// Member, VIP and configuration reads, and the subscription host's feeds, timeline and friend
// marks. A part of qx::utils::PalvoOpenApi.
//
// The subscription host's requests carry the login ticket `token` as the "pvtk" cookie on every
// attempt; the signed ones need the setting "subscription_sign_key". The VIP purchase needs
// "vip_purchase_partner" and "vip_purchase_secret", the level "webapi_client_secret". Without
// its settings an operation sends nothing and completes with -2, "Config", "MissingSetting".

#include <string>

#include "webapi/core/openapi_client.h"
#include "webapi/premium/member_records.h"
#include "webapi/premium/subscription_records.h"

namespace qx::utils {

class MemberOperations : public virtual OpenApiClient {
 public:
  // The user's upload benefits: "errno"/"errmsg" into the header, then the last "data" element's.
  void openapi_user_benifit(const std::string& access_token, oa_user_benifit* result, OpenApiCallback callback);
  void openapi_user_vipinfo(const std::string& access_token, const std::string& leveltype, const std::string& poid,
                            oa_user_vipinfo* result, OpenApiCallback callback);
  // The applications the client knows; the trailing argument is not used.
  void openapi_client_config(oa_client_config* result, OpenApiCallback callback, int unused);
  void openapi_survey_config(oa_survey_config* result, OpenApiCallback callback);
  // A VIP purchase, signed over its values. An empty `timestamp` takes the server's clock (one
  // request to the desktop site first); an empty `uid` is not sent. The reply is read whenever it
  // parses, whatever the header says.
  void openapi_takevip_result(const std::string& timestamp, const std::string& uid, const std::string& out_order_no,
                              oa_takevip_result* result, OpenApiCallback callback);
  void openapi_get_user_level(const std::string& userid, oa_get_user_level* result, OpenApiCallback callback);

  // New videos of subscribed uploaders ("error_code" into the header).
  void openapi_videos_by_subscribe_update(const std::string& token, oa_videos_by_subscribe_update* result,
                                          OpenApiCallback callback, const std::string& ld, const std::string& pn,
                                          const std::string& pz);
  void openapi_get_user_fans_count(const std::string& token, oa_get_user_fans_count* result, OpenApiCallback callback,
                                   const std::string& cid, const std::string& user_type,
                                   const std::string& search_type);
  // Every page of the subscribed channels into one record, one request per page (at most the
  // setting "subscription_page_cap", default 1000), then the callback once. A page that cannot
  // be read sets 404 and the paging goes on.
  void openapi_subscribe_selfchannel_list(const std::string& token, oa_subscribe_selfchannel_list* result,
                                          OpenApiCallback callback, const std::string& page,
                                          const std::string& page_length, const std::string& sort);

  // The subscription timeline, appended to what the record holds.
  void openapi_subscribe_relative_info(const std::string& token, oa_subscribe_relative_info* result,
                                       OpenApiCallback callback, const std::string& page,
                                       const std::string& page_length);
  void openapi_consume_friend_info(const std::string& token, const std::string& friend_uid,
                                   oa_consume_friend_info* result, OpenApiCallback callback);
  void openapi_set_asterisk(const std::string& token, const std::string& friend_uid, oa_asterisk_info* result,
                            OpenApiCallback callback);
  void openapi_abolish_asterisk(const std::string& token, const std::string& friend_uid, oa_asterisk_info* result,
                                OpenApiCallback callback);
  void openapi_friendship_create(const std::string& token, const std::string& user_id, const std::string& access_token,
                                 oa_subscribe_info* result, OpenApiCallback callback);
  void openapi_friendship_destroy(const std::string& token, const std::string& friend_uid,
                                  const std::string& query_token, oa_subscribe_info* result, OpenApiCallback callback);

 private:
  // A signed request of the subscription host with the login ticket (subscription_host.h).
  template <class Record, class Reading = OwnReading>
  void run_signed(const OperationSpec& row, const std::string& token, RequestParams params, Record* result,
                  const OpenApiCallback& callback, const Reading& reading = {});
  // A signed change of a friend's mark, which names the friend in its record.
  template <class Record>
  void mark_friend(const OperationSpec& row, const std::string& token, const std::string& friend_uid, Record* result,
                   const OpenApiCallback& callback);
};

}  // namespace qx::utils
