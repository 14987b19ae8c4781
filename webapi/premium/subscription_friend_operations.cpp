#include "webapi/premium/subscription_host.h"

namespace {

// Every video of an entry carries its uploader's encode_uid.
void mark_videos_with_uploader(oa_subscribe_relative_info_item2& entry) {
  for (auto& video : entry.userData) video.encode_uid = entry.userInfo.encode_uid;
}

}  // namespace

void read_timeline_entry(const Json::Value& element, oa_subscribe_relative_info_item2& entry) {
  qx::utils::read_fields(element, entry, timeline_entry_fields());
  mark_videos_with_uploader(entry);
}

void read_recommended_entry(const Json::Value& element, oa_subscribe_relative_info_item2& entry) {
  qx::utils::read_fields(element, entry, recommended_entry_fields());
  mark_videos_with_uploader(entry);
}

namespace qx::utils {
namespace {

constexpr OperationSpec kTimeline{HttpMethod::get, kSubscriptionHost, "/getTimeLine/zeb", false};
constexpr OperationSpec kConsumeFriend{HttpMethod::get, kSubscriptionHost, "/u/consume_friend", false,
                                       ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kSetAsterisk{HttpMethod::get, kSubscriptionHost, "/u/setAsterisk", false,
                                     ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kAbolishAsterisk{HttpMethod::get, kSubscriptionHost, "/u/abolishAsterisk", false,
                                         ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kFriendshipCreate{HttpMethod::get, kWebApiHost, "/v2/users/friendship/create.json", true,
                                          ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kFriendshipDestroy{HttpMethod::get, kSubscriptionHost, "/u/friendshipsDestroyV2", false,
                                           ReadFailure::ignore, Tries::fixed_3_5};

constexpr char kFriendSource[] = "zeb";

// The login ticket, this device as a visitor, and where the site's cookies belong: one text, sent
// as it is.
std::string timeline_cookie(const std::string& token, const std::string& device) {
  return login_ticket_cookie(token) + ";__psuid=" + device + ";path=/;domain=" + cookie_domain() + ";";
}

// The reading of a friend change: its fields, then the user the request named, which is written
// only once they were read.
template <class Record, class Fields>
auto naming_friend(const Fields& fields, const std::string& friend_uid) {
  return [fields, &friend_uid](const Json::Value& root, Record& record) {
    read_fields(root, record, fields);
    record.friend_uid = friend_uid;
  };
}

}  // namespace

template <class Record>
void MemberOperations::mark_friend(const OperationSpec& row, const std::string& token, const std::string& friend_uid,
                                   Record* result, const OpenApiCallback& callback) {
  run_signed(row, token, RequestParams().add("friend_uid", friend_uid).add("source", kFriendSource), result, callback,
             naming_friend<Record>(fields(static_cast<const Record*>(nullptr)), friend_uid));
}

void MemberOperations::openapi_subscribe_relative_info(const std::string& token, oa_subscribe_relative_info* result,
                                                       OpenApiCallback callback, const std::string& page,
                                                       const std::string& page_length) {
  run_operation(kTimeline, RequestParams().add("page", page).add("page_length", page_length), result, callback,
                RequestOptions().with_cookie(timeline_cookie(token, device_id())));
}

void MemberOperations::openapi_consume_friend_info(const std::string& token, const std::string& friend_uid,
                                                   oa_consume_friend_info* result, OpenApiCallback callback) {
  mark_friend(kConsumeFriend, token, friend_uid, result, callback);
}

void MemberOperations::openapi_set_asterisk(const std::string& token, const std::string& friend_uid,
                                            oa_asterisk_info* result, OpenApiCallback callback) {
  mark_friend(kSetAsterisk, token, friend_uid, result, callback);
}

void MemberOperations::openapi_abolish_asterisk(const std::string& token, const std::string& friend_uid,
                                                oa_asterisk_info* result, OpenApiCallback callback) {
  mark_friend(kAbolishAsterisk, token, friend_uid, result, callback);
}

void MemberOperations::openapi_friendship_create(const std::string& token, const std::string& user_id,
                                                 const std::string& access_token, oa_subscribe_info* result,
                                                 OpenApiCallback callback) {
  run_operation(kFriendshipCreate, RequestParams().add("access_token", access_token).add("user_id", user_id), result,
                callback, RequestOptions().with_cookie(login_ticket_cookie(token)),
                naming_friend<oa_subscribe_info>(friendship_created_fields(), user_id));
}

void MemberOperations::openapi_friendship_destroy(const std::string& token, const std::string& friend_uid,
                                                  const std::string& query_token, oa_subscribe_info* result,
                                                  OpenApiCallback callback) {
  run_operation(kFriendshipDestroy,
                RequestParams().add("friend_uid", friend_uid).add("token", query_token).add_encoded("user_type", "0"),
                result, callback, RequestOptions().with_cookie(login_ticket_cookie(token)),
                naming_friend<oa_subscribe_info>(friendship_destroyed_fields(), friend_uid));
}

}  // namespace qx::utils
