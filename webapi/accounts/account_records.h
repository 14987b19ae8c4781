#pragma once
// Records of the account, profile, play-log and friendship operations, each with the field list
// it is read by.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// The signed-in user's own account. Counts and flags are numbers here: a count the server sends
// as a JSON string does not fit.
struct oa_users_myinfo {
  oa_result_header header;
  std::string id;
  std::string name;
  std::string link;
  std::string avatar;
  std::string avatar_large;
  std::string gender;
  std::string description;  // the account's own, not the header's
  int videos_count = 0;
  int playlists_count = 0;
  int favorites_count = 0;
  int followers_count = 0;
  int following_count = 0;
  int vv_count = 0;
  bool is_vip = false;
  int is_share = 0;
  int is_verified = 0;
  std::string regist_time;
};

constexpr auto fields(const oa_users_myinfo*) {
  using namespace qx::utils;
  using R = oa_users_myinfo;
  return std::make_tuple(
      field("id", &R::id), field("name", &R::name), field("link", &R::link), field("avatar", &R::avatar),
      field("avatar_large", &R::avatar_large), field("gender", &R::gender), field("description", &R::description),
      field("videos_count", &R::videos_count), field("playlists_count", &R::playlists_count),
      field("favorites_count", &R::favorites_count), field("followers_count", &R::followers_count),
      field("following_count", &R::following_count), field("vv_count", &R::vv_count), field("is_vip", &R::is_vip),
      field("is_share", &R::is_share), field("is_verified", &R::is_verified), field("regist_time", &R::regist_time));
}

// A user's public profile. Every member is read as text, so counts and flags that the server
// sends as numbers or true/false arrive as their text.
struct oa_users_show {
  oa_result_header header;
  std::string id;
  std::string name;
  std::string link;
  std::string avatar;
  std::string avatar_large;
  std::string gender;
  std::string description;  // the profile's own, not the header's
  std::string videos_count;
  std::string playlists_count;
  std::string favorites_count;
  std::string followers_count;
  std::string following_count;
  std::string statuses_count;
  std::string subscribe_count;
  std::string vv_count;
  std::string is_vip;
  std::string is_share;
  std::string is_verified;
  std::string is_mask;
  std::string regist_time;
};

constexpr auto fields(const oa_users_show*) {
  using namespace qx::utils;
  using R = oa_users_show;
  return std::make_tuple(
      field("id", &R::id), field("name", &R::name), field("link", &R::link), field("avatar", &R::avatar),
      field("avatar_large", &R::avatar_large), field("gender", &R::gender), field("description", &R::description),
      field("videos_count", &R::videos_count), field("playlists_count", &R::playlists_count),
      field("favorites_count", &R::favorites_count), field("followers_count", &R::followers_count),
      field("following_count", &R::following_count), field("statuses_count", &R::statuses_count),
      field("subscribe_count", &R::subscribe_count), field("vv_count", &R::vv_count), field("is_vip", &R::is_vip),
      field("is_share", &R::is_share), field("is_verified", &R::is_verified), field("is_mask", &R::is_mask),
      field("regist_time", &R::regist_time));
}

// A shortened link.
struct oa_users_shorturl {
  oa_result_header header;
  std::string shortURL;
};

constexpr auto fields(const oa_users_shorturl*) {
  return std::make_tuple(qx::utils::field("shortURL", &oa_users_shorturl::shortURL));
}

// A user's level on the level host. The reply is an envelope: "errno" and "errmsg" go into the
// header, the members come from the object "data" (only when it is not empty).
struct oa_user_level_info {
  oa_result_header header;
  std::string user_id;
  int grade = 0;
  int score = 0;
  int upgrade_score = 0;
  int today_score = 0;
  int today_max_score = 0;
  bool is_vip = false;
  bool is_lvip = false;
};

constexpr auto fields(const oa_user_level_info*) {
  using namespace qx::utils;
  using R = oa_user_level_info;
  return std::make_tuple(
      errno_envelope(),
      within("data", field("user_id", &R::user_id), field("grade", &R::grade), field("score", &R::score),
             field("upgrade_score", &R::upgrade_score), field("today_max_score", &R::today_max_score),
             field("today_score", &R::today_score), field("is_vip", &R::is_vip), field("is_lvip", &R::is_lvip))
          .when(When::not_empty));
}

// One entry of the play log.
struct oa_users_playlog_get_item {
  std::string videoid;
  std::string link;
  std::string point;
  std::string playend;
  std::string deviceId;
  std::string language;
  std::string hd;
  std::string playdate;
  std::string folderid;
  std::string folder_orderby;
  std::string folder_place;
  std::string duration;
  std::string playpercent;
  std::string hardware;
  std::string title;
  std::string category;
  std::string state;
  std::string thumbnail;
  std::string bigThumbnail;
  std::string thumbnail_v2;
  std::string public_type;
  std::vector<std::string> streamtypes;
  std::string show_videotype;
  std::string show_videoseq;
  std::string show_videostage;
  std::string showid;
  std::string showname;
  std::string paid;
  std::string episode_total;
  std::string episode_collected;
  std::string episode_update;
  std::string show_hasnext;
  std::string show_next_id;
};

constexpr auto fields(const oa_users_playlog_get_item*) {
  using namespace qx::utils;
  using R = oa_users_playlog_get_item;
  return std::make_tuple(
      field("videoid", &R::videoid), field("link", &R::link), field("point", &R::point), field("playend", &R::playend),
      field("deviceId", &R::deviceId), field("language", &R::language), field("hd", &R::hd),
      field("playdate", &R::playdate), field("folderid", &R::folderid), field("folder_orderby", &R::folder_orderby),
      field("folder_place", &R::folder_place), field("duration", &R::duration), field("playpercent", &R::playpercent),
      field("hardware", &R::hardware), field("title", &R::title), field("category", &R::category),
      field("state", &R::state), field("thumbnail", &R::thumbnail), field("bigThumbnail", &R::bigThumbnail),
      field("thumbnail_v2", &R::thumbnail_v2), field("public_type", &R::public_type),
      list("streamtypes", &R::streamtypes), field("show_videotype", &R::show_videotype),
      field("show_videoseq", &R::show_videoseq), field("show_videostage", &R::show_videostage),
      field("showid", &R::showid), field("showname", &R::showname), field("paid", &R::paid),
      field("episode_total", &R::episode_total), field("episode_collected", &R::episode_collected),
      field("episode_update", &R::episode_update), field("show_hasnext", &R::show_hasnext),
      field("show_next_id", &R::show_next_id));
}

// The play log. `user_type` is not read: it is the request's, set whatever the outcome.
struct oa_users_playlog_get {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::string user_type;
  std::vector<oa_users_playlog_get_item> data;
};

constexpr auto fields(const oa_users_playlog_get*) {
  using namespace qx::utils;
  using R = oa_users_playlog_get;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         list("data", &R::data));
}

// The request of the play log. When `user_type` is exactly "guid" the device id goes out as the
// user id; `client_id` goes out in place of the client's own.
struct oa_users_playlog_get_param {
  std::string client_id;
  std::string user_id;
  std::string user_type;
  std::string category;
  std::string start_time;
  std::string end_time;
  std::string page;
  std::string count;
};

// A play-log deletion. The member for the reply's "delete" is `delete_` (a keyword otherwise).
// Read in the order error, delete, cost.
struct oa_users_playlog_delete {
  oa_result_header header;
  std::string error;
  std::string cost;
  std::string delete_;
};

constexpr auto fields(const oa_users_playlog_delete*) {
  using namespace qx::utils;
  using R = oa_users_playlog_delete;
  return std::make_tuple(field("error", &R::error), field("delete", &R::delete_), field("cost", &R::cost));
}

// A play-log push. Read in the order error, affect, cost, size.
struct oa_users_playlog_push {
  oa_result_header header;
  std::string error;
  std::string cost;
  std::string size;
  std::string affect;
};

constexpr auto fields(const oa_users_playlog_push*) {
  using namespace qx::utils;
  using R = oa_users_playlog_push;
  return std::make_tuple(field("error", &R::error), field("affect", &R::affect), field("cost", &R::cost),
                         field("size", &R::size));
}

// The uploader of a friend's video (and of a dvd list's video).
struct oa_users_friendship_notice_4_user {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_users_friendship_notice_4_user*) {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_4_user;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link));
}

// A video of a friend's activity.
struct oa_users_friendship_notice_4_item {
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string bigThumbnail;
  std::string duration;
  std::string category;
  std::string state;
  std::string view_count;
  std::string favorite_count;
  std::string comment_count;
  std::string up_count;
  std::string down_count;
  std::string published;
  oa_users_friendship_notice_4_user user;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
};

// A friend's video is read as its texts, its user, then its lists; the videos nested in a friend
// (type 5) skip the user.
constexpr auto notice_video_texts() {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_4_item;
  return std::make_tuple(field("id", &R::id), field("title", &R::title), field("link", &R::link),
                         field("thumbnail", &R::thumbnail), field("bigThumbnail", &R::bigThumbnail),
                         field("duration", &R::duration), field("category", &R::category), field("state", &R::state),
                         field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
                         field("comment_count", &R::comment_count), field("up_count", &R::up_count),
                         field("down_count", &R::down_count), field("published", &R::published));
}

constexpr auto notice_video_lists() {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_4_item;
  return std::make_tuple(list("operation_limit", &R::operation_limit), list("streamtypes", &R::streamtypes));
}

// "user" missing or null gives empty texts; any other kind than an object fails.
constexpr auto fields(const oa_users_friendship_notice_4_item*) {
  return std::tuple_cat(notice_video_texts(),
                        std::make_tuple(qx::utils::embedded("user", &oa_users_friendship_notice_4_item::user)),
                        notice_video_lists());
}

constexpr auto notice_video_fields_without_user() {
  return std::tuple_cat(notice_video_texts(), notice_video_lists());
}

// The videos of the users one follows.
struct oa_users_friendship_notice_4 {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_users_friendship_notice_4_item> videos;
};

constexpr auto fields(const oa_users_friendship_notice_4*) {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_4;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         list("videos", &R::videos));
}

// A friend and the friend's videos (each without its user).
struct oa_users_friendship_notice_5_item {
  std::string id;
  std::string name;
  std::string link;
  std::string avatar;
  std::vector<oa_users_friendship_notice_4_item> videos;
};

constexpr auto fields(const oa_users_friendship_notice_5_item*) {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_5_item;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link),
                         field("avatar", &R::avatar),
                         list("videos", &R::videos).of(notice_video_fields_without_user()));
}

// The users one follows, with their videos.
struct oa_users_friendship_notice_5 {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_users_friendship_notice_5_item> users;
};

constexpr auto fields(const oa_users_friendship_notice_5*) {
  using namespace qx::utils;
  using R = oa_users_friendship_notice_5;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         list("users", &R::users));
}

// Following a user. `tag` is not read: it is the caller's, set whatever the outcome.
struct oa_users_friendship_create {
  oa_result_header header;
  std::string id;
  std::string followers_count;
  int tag = 0;
};

constexpr auto fields(const oa_users_friendship_create*) {
  using namespace qx::utils;
  using R = oa_users_friendship_create;
  return std::make_tuple(field("id", &R::id), field("followers_count", &R::followers_count));
}

// Ending the following of a user.
struct oa_users_friendship_destroy {
  oa_result_header header;
  std::string id;
};

constexpr auto fields(const oa_users_friendship_destroy*) {
  return std::make_tuple(qx::utils::field("id", &oa_users_friendship_destroy::id));
}
