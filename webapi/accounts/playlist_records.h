#pragma once
// Records of the playlist, show-subscription, comment, captcha and interaction operations, each
// with the field list it is read by, and the two request records of playlist updates and new
// comments. Embedded records are read whatever their key holds: missing or null gives empty
// texts, a text or a number fails the reading.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/accounts/video_list_records.h"
#include "webapi/core/record_fields.h"

namespace qx::utils::playlist_fields {

// The texts a playlist's summary and the playlist itself share, in reading order.
template <class R>
constexpr auto summary() {
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link),
                         field("play_link", &R::play_link), field("thumbnail", &R::thumbnail),
                         field("video_count", &R::video_count), field("view_count", &R::view_count),
                         field("duration", &R::duration), field("published", &R::published));
}

// The field list of every change's record: one text after the header, from one key.
template <class R>
constexpr auto one_text(const char* key, std::string R::*member) {
  return std::make_tuple(field(key, member));
}

}  // namespace qx::utils::playlist_fields

// ---- Playlists ----

// One playlist of the user's own.
struct oa_playlists_by_me_item {
  std::string id;
  std::string name;
  std::string link;
  std::string play_link;
  std::string thumbnail;
  std::string video_count;
  std::string view_count;
  std::string duration;
  std::string published;
};

constexpr auto fields(const oa_playlists_by_me_item*) {
  return qx::utils::playlist_fields::summary<oa_playlists_by_me_item>();
}

// The user's own playlists.
struct oa_playlists_by_me {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_playlists_by_me_item> playlists;
};

constexpr auto fields(const oa_playlists_by_me*) {
  using namespace qx::utils;
  using R = oa_playlists_by_me;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         list("playlists", &R::playlists));
}

// One playlist with its owner.
struct oa_playlists_show {
  oa_result_header header;
  std::string id;
  std::string name;
  std::string link;
  std::string play_link;
  std::string thumbnail;
  std::string video_count;
  std::string view_count;
  std::string duration;
  std::string published;
  std::string description;  // the playlist's own, not the header's
  std::string category;
  std::string tags;
  oa_playlists_show_user user;
};

constexpr auto fields(const oa_playlists_show*) {
  using namespace qx::utils;
  using R = oa_playlists_show;
  return std::tuple_cat(qx::utils::playlist_fields::summary<R>(),
                        std::make_tuple(field("description", &R::description), field("category", &R::category),
                                        field("tags", &R::tags), embedded("user", &R::user)));
}

// The owner of a playlist's video: the same three texts as a playlist's owner.
using oa_playlists_videos_user = oa_playlists_show_user;

// One video of a playlist.
struct oa_playlists_videos_item {
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string duration;
  std::string category;
  std::string state;
  std::string view_count;
  std::string favorite_count;
  std::string comment_count;
  std::string up_count;
  std::string down_count;
  std::string published;
  oa_playlists_videos_user user;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
  std::string flvhd;
  std::string seq_no;
};

constexpr auto fields(const oa_playlists_videos_item*) {
  using namespace qx::utils;
  using R = oa_playlists_videos_item;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("link", &R::link), field("thumbnail", &R::thumbnail),
      field("duration", &R::duration), field("category", &R::category), field("state", &R::state),
      field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
      field("comment_count", &R::comment_count), field("up_count", &R::up_count), field("down_count", &R::down_count),
      field("published", &R::published), embedded("user", &R::user), list("operation_limit", &R::operation_limit),
      list("streamtypes", &R::streamtypes), field("flvhd", &R::flvhd), field("seq_no", &R::seq_no));
}

// The videos of a playlist.
struct oa_playlists_videos {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::string playlist_id;
  std::vector<oa_playlists_videos_item> videos;
};

constexpr auto fields(const oa_playlists_videos*) {
  using namespace qx::utils;
  using R = oa_playlists_videos;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         field("playlist_id", &R::playlist_id), list("videos", &R::videos));
}

// What a playlist update sends; `client_id` goes in place of the client's own id.
struct oa_playlists_update_param {
  std::string client_id;
  std::string access_token;
  std::string playlist_id;
  std::string title;
  std::string tags;
  std::string category;     // sent only when not empty
  std::string description;  // sent always
};

// ---- Show subscriptions ----

// One subscribed show.
struct oa_users_subscribe_get_item {
  std::string id;
  std::string name;
  std::string link;
  std::string play_link;
  std::string poster;
  std::string thumbnail;
  std::vector<std::string> streamtypes;
  std::string episode_count;
  std::string episode_updated;
  std::string view_count;
  std::string score;
  std::string paid;
  std::string released;
  std::string published;
  std::string category;
  std::vector<std::string> hasvideotype;
  std::string completed;
  std::string comment_count;
  std::string favorite_count;
  std::string lastupdate;
};

constexpr auto fields(const oa_users_subscribe_get_item*) {
  using namespace qx::utils;
  using R = oa_users_subscribe_get_item;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link),
                         field("play_link", &R::play_link), field("poster", &R::poster),
                         field("thumbnail", &R::thumbnail), list("streamtypes", &R::streamtypes),
                         field("episode_count", &R::episode_count), field("episode_updated", &R::episode_updated),
                         field("view_count", &R::view_count), field("score", &R::score), field("paid", &R::paid),
                         field("released", &R::released), field("published", &R::published),
                         field("category", &R::category), list("hasvideotype", &R::hasvideotype),
                         field("completed", &R::completed), field("comment_count", &R::comment_count),
                         field("favorite_count", &R::favorite_count), field("lastupdate", &R::lastupdate));
}

// The subscribed shows. `page` is not read: the listing puts the page it asked for there.
struct oa_users_subscribe_get {
  oa_result_header header;
  std::string total;
  std::string page;
  std::vector<oa_users_subscribe_get_item> shows;
};

// ---- Comments, captcha and interaction ----

// The author of a comment: the same three texts as a playlist's owner.
using oa_comments_by_video_user = oa_playlists_show_user;

// Where a comment was written from.
struct oa_comments_by_video_source {
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_comments_by_video_source*) {
  using namespace qx::utils;
  using R = oa_comments_by_video_source;
  return std::make_tuple(field("name", &R::name), field("link", &R::link));
}

// One comment.
struct oa_comments_by_video_item {
  std::string id;
  std::string content;
  std::string published;
  oa_comments_by_video_user user;
  oa_comments_by_video_source source;
};

constexpr auto fields(const oa_comments_by_video_item*) {
  using namespace qx::utils;
  using R = oa_comments_by_video_item;
  return std::make_tuple(field("id", &R::id), field("content", &R::content), field("published", &R::published),
                         embedded("user", &R::user), embedded("source", &R::source));
}

// The comments of a video, all or the hot ones. The reply is read in the order total, page,
// video_id, count, comments.
struct oa_comments_by_video {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::string video_id;
  std::vector<oa_comments_by_video_item> comments;
};

constexpr auto fields(const oa_comments_by_video*) {
  using namespace qx::utils;
  using R = oa_comments_by_video;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("video_id", &R::video_id),
                         field("count", &R::count), list("comments", &R::comments));
}

// What a new comment sends. `client_id` is not sent: the comment goes with the client's own id.
struct oa_comments_create_param {
  std::string client_id;
  std::string access_token;
  std::string video_id;
  std::string content;
  std::string reply_id;      // sent only when not empty
  std::string captcha_key;   // sent only when not empty
  std::string captcha_text;  // sent only when not empty
};

// A captcha to show the user.
struct oa_captcha_get {
  oa_result_header header;
  std::string key;
  std::string data;
};

constexpr auto fields(const oa_captcha_get*) {
  using namespace qx::utils;
  return std::make_tuple(field("key", &oa_captcha_get::key), field("data", &oa_captcha_get::data));
}

// One gift of the interaction service.
struct oa_interact_giftinfo_get_item {
  std::string gift_id;
  std::string name;
  std::string description;
  std::string cost;
  std::string cost_type;
  std::string popularity;
  std::string order_no;
  std::string icon_small;
  std::string icon_middle;
  std::string icon_big;
  std::string status;
  std::string platform;
};

constexpr auto fields(const oa_interact_giftinfo_get_item*) {
  using namespace qx::utils;
  using R = oa_interact_giftinfo_get_item;
  return std::make_tuple(field("gift_id", &R::gift_id), field("name", &R::name), field("description", &R::description),
                         field("cost", &R::cost), field("cost_type", &R::cost_type),
                         field("popularity", &R::popularity), field("order_no", &R::order_no),
                         field("icon_small", &R::icon_small), field("icon_middle", &R::icon_middle),
                         field("icon_big", &R::icon_big), field("status", &R::status), field("platform", &R::platform));
}

// The gift information. The reply's "error_code" is a member like any other: it is not the
// header's code.
struct oa_interact_giftinfo_get {
  oa_result_header header;
  std::string error_code;
  std::vector<oa_interact_giftinfo_get_item> results;
  std::vector<std::string> failure_list;
  std::string total_cost;
};

constexpr auto fields(const oa_interact_giftinfo_get*) {
  using namespace qx::utils;
  using R = oa_interact_giftinfo_get;
  return std::make_tuple(field("error_code", &R::error_code), field("total_cost", &R::total_cost),
                         list("results", &R::results), list("failure_list", &R::failure_list));
}

// ---- Changes ----

struct oa_playlists_create {
  oa_result_header header;
  std::string id;
};
struct oa_playlists_update {
  oa_result_header header;
  std::string id;
};
struct oa_playlists_video_add {
  oa_result_header header;
  std::string id;
};
struct oa_playlists_video_del {
  oa_result_header header;
  std::string id;
};
struct oa_playlists_destroy {
  oa_result_header header;
  std::string id;
};
struct oa_playlists_favorite_create {
  oa_result_header header;
  std::string id;
};
struct oa_comments_create {
  oa_result_header header;
  std::string id;
};
struct oa_users_subscribe_create {
  oa_result_header header;
  std::string result;
};
struct oa_users_subscribe_cancel {
  oa_result_header header;
  std::string result;
};
struct oa_users_subscribe_state {
  oa_result_header header;
  std::string state;
};
struct oa_interact_domain_validate {
  oa_result_header header;
  std::string result;
};

constexpr auto fields(const oa_playlists_create*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_create::id);
}
constexpr auto fields(const oa_playlists_update*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_update::id);
}
constexpr auto fields(const oa_playlists_video_add*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_video_add::id);
}
constexpr auto fields(const oa_playlists_video_del*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_video_del::id);
}
constexpr auto fields(const oa_playlists_destroy*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_destroy::id);
}
constexpr auto fields(const oa_playlists_favorite_create*) {
  return qx::utils::playlist_fields::one_text("id", &oa_playlists_favorite_create::id);
}
constexpr auto fields(const oa_comments_create*) {
  return qx::utils::playlist_fields::one_text("id", &oa_comments_create::id);
}
constexpr auto fields(const oa_users_subscribe_create*) {
  return qx::utils::playlist_fields::one_text("result", &oa_users_subscribe_create::result);
}
constexpr auto fields(const oa_users_subscribe_cancel*) {
  return qx::utils::playlist_fields::one_text("result", &oa_users_subscribe_cancel::result);
}
constexpr auto fields(const oa_users_subscribe_state*) {
  return qx::utils::playlist_fields::one_text("state", &oa_users_subscribe_state::state);
}
constexpr auto fields(const oa_interact_domain_validate*) {
  return qx::utils::playlist_fields::one_text("result", &oa_interact_domain_validate::result);
}
