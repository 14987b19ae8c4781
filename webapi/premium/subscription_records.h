#pragma once
// Records of the subscription host's feed, fan counts, subscribed channels, timeline and friend
// marks, each with the field list it is read by, or the reading a field list cannot say.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One new video of a subscribed uploader.
struct oa_videos_by_subscribe_update_item {
  int level = 0;
  uint64_t uid = 0;
  uint64_t vid = 0;
  std::string enuid;
  std::string envid;
  std::string title;
  std::string pic;
  std::string publishtime;
  std::string small;  // "icon"."small"
  std::string name;
};

constexpr auto fields(const oa_videos_by_subscribe_update_item*) {
  using namespace qx::utils;
  using R = oa_videos_by_subscribe_update_item;
  return std::make_tuple(field("level", &R::level), field("uid", &R::uid, &read_uint64_text),
                         field("vid", &R::vid, &read_uint64_text), field("enuid", &R::enuid), field("envid", &R::envid),
                         field("title", &R::title), field("pic", &R::pic), field("publishtime", &R::publishtime),
                         within("icon", field("small", &R::small)), field("name", &R::name));
}

// The feed of new videos from subscribed uploaders; "error_code" goes into the header and the
// rest is read only when it is 0.
struct oa_videos_by_subscribe_update {
  oa_result_header header;
  std::vector<oa_videos_by_subscribe_update_item> data;
};

constexpr auto fields(const oa_videos_by_subscribe_update*) {
  using namespace qx::utils;
  return std::make_tuple(error_code_envelope(),
                         list("data", &oa_videos_by_subscribe_update::data).when(When::nonempty_array));
}

// Fan counts of a channel; "error_code" as for the feed.
struct oa_get_user_fans_count {
  oa_result_header header;
  std::string spare_text1;
  int spare_int = 0;
  std::string spare_text2;
  std::string spare_text3;
  std::string subscribe;
  std::string user_type;
  std::string anonym_subscribe;
  std::string sumCount;
  std::string followed;
};

constexpr auto fields(const oa_get_user_fans_count*) {
  using namespace qx::utils;
  using R = oa_get_user_fans_count;
  return std::make_tuple(error_code_envelope(),
                         within("data", field("subscribe", &R::subscribe), field("user_type", &R::user_type),
                                field("anonym_subscribe", &R::anonym_subscribe), field("sumCount", &R::sumCount),
                                field("followed", &R::followed))
                             .when(When::has_size));
}

// One subscribed channel.
struct oa_subscribe_selfchannel_list_item {
  uint64_t uid = 0;
  std::string uid_encode;
  std::string user_url;
  std::string user_name;
  std::string user_nameForTpl;
  std::string icon;
  std::string unread;
  bool verified = false;
  bool pay_type = false;
  bool spare_flag = false;
};

constexpr auto fields(const oa_subscribe_selfchannel_list_item*) {
  using namespace qx::utils;
  using R = oa_subscribe_selfchannel_list_item;
  return std::make_tuple(field("uid", &R::uid, &read_uint64_text), field("uid_encode", &R::uid_encode),
                         field("user_url", &R::user_url), field("user_name", &R::user_name),
                         field("user_nameForTpl", &R::user_nameForTpl), field("icon", &R::icon),
                         field("unread", &R::unread), field("verified", &R::verified, &read_is_one),
                         field("pay_type", &R::pay_type, &read_is_one));
}

// The subscribed channels, every page appended into one record; total is the last page's.
struct oa_subscribe_selfchannel_list {
  oa_result_header header;
  int total = 0;
  std::vector<oa_subscribe_selfchannel_list_item> listFeedUpdate;
};

constexpr auto fields(const oa_subscribe_selfchannel_list*) {
  using namespace qx::utils;
  using R = oa_subscribe_selfchannel_list;
  return std::make_tuple(
      within("html", field("total", &R::total), list("listFeedUpdate", &R::listFeedUpdate).when(When::nonempty_array)));
}

// One video of a timeline entry. An entry of "data" reads it from a "userData" element, a
// recommended entry from a "videoInfo" element; encode_uid is the entry's uploader's.
struct oa_subscribe_relative_info_item1 {
  int64_t id = 0;
  std::string envid;
  int new_flag = 0;
  std::string title;
  std::string pic;
  std::string last_publish_time_wz;
  std::string seconds;
  std::string ischannel;
  std::string summary;
  std::string type;
  std::string pk_odshow;
  std::string show_name;
  std::string show_category;
  std::string show_videotype;
  std::string show_videostage;
  std::string video_url;
  std::string total_vv;
  std::string total_comment;
  std::string encode_uid;
};

// The uploader of a timeline entry, from its "userInfo".
struct oa_subscribe_relative_info_item3 {
  int64_t uid = 0;
  std::string icon;
  std::string user_name;
  std::string description;
  std::string flag;
  int user_type = 0;
  std::string encode_uid;
  std::string user_url;
  std::string url_show_more;
  int pay_type = 0;
  int level = 0;
  std::string followersCountForTpl;
};

// One timeline entry: an uploader and the videos shown for it.
struct oa_subscribe_relative_info_item2 {
  std::string sort_time;
  int unread = 0;
  oa_subscribe_relative_info_item3 userInfo;
  std::vector<oa_subscribe_relative_info_item1> userData;
};

// The two readings of an entry: one of "data", one of "recdata".
constexpr auto timeline_video_fields() {
  using namespace qx::utils;
  using R = oa_subscribe_relative_info_item1;
  return std::make_tuple(field("id", &R::id, &read_int_wide), field("envid", &R::envid),
                         field("new_flag", &R::new_flag), field("title", &R::title), field("pic", &R::pic),
                         field("last_publish_time_wz", &R::last_publish_time_wz), field("seconds", &R::seconds),
                         field("ischannel", &R::ischannel), field("summary", &R::summary), field("type", &R::type),
                         field("pk_odshow", &R::pk_odshow), field("show_name", &R::show_name),
                         field("show_category", &R::show_category), field("show_videotype", &R::show_videotype),
                         field("show_videostage", &R::show_videostage), field("video_url", &R::video_url));
}

constexpr auto timeline_entry_fields() {
  using namespace qx::utils;
  using R = oa_subscribe_relative_info_item2;
  using U = oa_subscribe_relative_info_item3;
  return std::make_tuple(
      field("sort_time", &R::sort_time), field("unread", &R::unread),
      embedded("userInfo", &R::userInfo)
          .of(std::make_tuple(
              field("uid", &U::uid, &read_int_wide), field("icon", &U::icon), field("user_name", &U::user_name),
              field("description", &U::description), field("flag", &U::flag), field("user_type", &U::user_type),
              field("encode_uid", &U::encode_uid), field("user_url", &U::user_url),
              field("url_show_more", &U::url_show_more), field("pay_type", &U::pay_type), field("level", &U::level))),
      list("userData", &R::userData).when(When::nonempty_array).of(timeline_video_fields()));
}

constexpr auto recommended_video_fields() {
  using namespace qx::utils;
  using R = oa_subscribe_relative_info_item1;
  return std::make_tuple(field("type", &R::type), field("vid", &R::id, &read_atoi_wide), field("envid", &R::envid),
                         field("title", &R::title), field("pic", &R::pic), field("seconds", &R::seconds),
                         field("total_vv", &R::total_vv), field("total_comment", &R::total_comment),
                         field("video_url", &R::video_url), field("pk_odshow", &R::pk_odshow),
                         field("show_name", &R::show_name), field("show_category", &R::show_category),
                         field("show_videotype", &R::show_videotype), field("show_videostage", &R::show_videostage));
}

constexpr auto recommended_entry_fields() {
  using namespace qx::utils;
  using R = oa_subscribe_relative_info_item2;
  using U = oa_subscribe_relative_info_item3;
  return std::make_tuple(
      embedded("userInfo", &R::userInfo)
          .of(std::make_tuple(field("uid", &U::uid, &read_int_wide), field("icon", &U::icon),
                              field("user_name", &U::user_name), field("description", &U::description),
                              field("user_type", &U::user_type, &read_atoi), field("encode_uid", &U::encode_uid),
                              field("user_url", &U::user_url),
                              field("followersCountForTpl", &U::followersCountForTpl))),
      list("videoInfo", &R::userData).when(When::nonempty_array).of(recommended_video_fields()));
}

// An entry by its reading, then its uploader's encode_uid into each of its videos.
void read_timeline_entry(const Json::Value& element, oa_subscribe_relative_info_item2& entry);
void read_recommended_entry(const Json::Value& element, oa_subscribe_relative_info_item2& entry);

// The subscription timeline: everything below "html".
struct oa_subscribe_relative_info {
  oa_result_header header;
  int data_count = 0;
  int empty_count = 0;
  std::vector<oa_subscribe_relative_info_item2> data;
  std::vector<oa_subscribe_relative_info_item2> recdata;  // recommended entries
};

constexpr auto fields(const oa_subscribe_relative_info*) {
  using namespace qx::utils;
  using R = oa_subscribe_relative_info;
  using Entry = oa_subscribe_relative_info_item2;
  return std::make_tuple(
      within("html", field("data_count", &R::data_count), field("empty_count", &R::empty_count),
             list("data", &R::data).when(When::nonempty_array).of(Conversion<Entry>(&read_timeline_entry)),
             list("recdata", &R::recdata).when(When::nonempty_array).of(Conversion<Entry>(&read_recommended_entry))));
}

// A friend consumption; friend_uid is the friend the request named.
struct oa_consume_friend_info {
  oa_result_header header;
  double cost = 0.0;
  std::string friend_uid;
};

// A star mark set or removed; friend_uid as above.
struct oa_asterisk_info {
  oa_result_header header;
  double cost = 0.0;
  std::string friend_uid;
};

// A friendship created or ended; friend_uid is the user the request named.
struct oa_subscribe_info {
  oa_result_header header;
  double total_cost = 0.0;
  std::string friend_uid;
};

// "error_code" into the header (0 when missing), then "cost", whatever the code is.
template <class R>
constexpr auto friend_mark_fields() {
  using namespace qx::utils;
  return std::make_tuple(error_code_envelope(false), field("cost", &R::cost));
}

constexpr auto fields(const oa_consume_friend_info*) {
  return friend_mark_fields<oa_consume_friend_info>();
}
constexpr auto fields(const oa_asterisk_info*) {
  return friend_mark_fields<oa_asterisk_info>();
}

// A friendship created reads "total_cost" alone; one ended reads "error_code" first, as a mark.
constexpr auto friendship_created_fields() {
  using namespace qx::utils;
  return std::make_tuple(field("total_cost", &oa_subscribe_info::total_cost));
}

constexpr auto friendship_destroyed_fields() {
  using namespace qx::utils;
  return std::make_tuple(error_code_envelope(false), field("total_cost", &oa_subscribe_info::total_cost));
}
