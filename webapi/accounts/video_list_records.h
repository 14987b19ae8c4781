#pragma once
// Records of the video lists and video changes, each with the field list it is read by.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/accounts/account_records.h"
#include "webapi/core/record_fields.h"

// One video of another user's list (and of the user's own list, which has the same members).
struct oa_videos_by_user_item {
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
  std::string public_type;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
};

constexpr auto fields(const oa_videos_by_user_item*) {
  using namespace qx::utils;
  using R = oa_videos_by_user_item;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("link", &R::link), field("thumbnail", &R::thumbnail),
      field("duration", &R::duration), field("category", &R::category), field("state", &R::state),
      field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
      field("comment_count", &R::comment_count), field("up_count", &R::up_count), field("down_count", &R::down_count),
      field("published", &R::published), field("public_type", &R::public_type),
      list("operation_limit", &R::operation_limit), list("streamtypes", &R::streamtypes));
}

// Another user's videos. The reply is read in the order total, count, page, videos.
struct oa_videos_by_user {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_videos_by_user_item> videos;
};

constexpr auto fields(const oa_videos_by_user*) {
  using namespace qx::utils;
  using R = oa_videos_by_user;
  return std::make_tuple(field("total", &R::total), field("count", &R::count), field("page", &R::page),
                         list("videos", &R::videos));
}

// One video of the user's own list.
using oa_videos_by_me_item = oa_videos_by_user_item;

// The user's own videos, with the paging position the server hands back: "last_item" is the
// text of a JSON document whose "sort_value" and "id" fill the members of those names.
struct oa_videos_by_me {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::string sort_value;
  std::string id;
  std::vector<oa_videos_by_me_item> videos;
};

// The user of a favourite video and of a playlist.
struct oa_playlists_show_user {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_playlists_show_user*) {
  using namespace qx::utils;
  using R = oa_playlists_show_user;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link));
}

// One favourite video. Its user is read only when "user" has members.
struct oa_videos_favorite_by_me_item {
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
  oa_playlists_show_user user;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
  std::string playlist_id;
};

constexpr auto fields(const oa_videos_favorite_by_me_item*) {
  using namespace qx::utils;
  using R = oa_videos_favorite_by_me_item;
  return std::make_tuple(field("id", &R::id), field("title", &R::title), field("link", &R::link),
                         field("thumbnail", &R::thumbnail), field("bigThumbnail", &R::bigThumbnail),
                         field("duration", &R::duration), field("category", &R::category), field("state", &R::state),
                         field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
                         field("comment_count", &R::comment_count), field("up_count", &R::up_count),
                         field("down_count", &R::down_count), field("published", &R::published),
                         embedded("user", &R::user).when(When::has_size), list("operation_limit", &R::operation_limit),
                         list("streamtypes", &R::streamtypes), field("playlist_id", &R::playlist_id));
}

// The user's favourite videos. Read in the order total, count, page, videos.
struct oa_videos_favorite_by_me {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_videos_favorite_by_me_item> videos;
};

constexpr auto fields(const oa_videos_favorite_by_me*) {
  using namespace qx::utils;
  using R = oa_videos_favorite_by_me;
  return std::make_tuple(field("total", &R::total), field("count", &R::count), field("page", &R::page),
                         list("videos", &R::videos));
}

// One video of a category.
struct oa_videos_by_category_item {
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string bigThumbnail;
  std::string thumbnail_v2;
  std::string duration;
  std::string category;
  std::string state;
  std::string view_count;
  std::string comment_count;
  std::string favorite_count;
  std::string up_count;
  std::string down_count;
  std::string published;
  std::string spare_text;  // never filled
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
  std::string public_type;
};

constexpr auto fields(const oa_videos_by_category_item*) {
  using namespace qx::utils;
  using R = oa_videos_by_category_item;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("link", &R::link), field("thumbnail", &R::thumbnail),
      field("bigThumbnail", &R::bigThumbnail), field("thumbnail_v2", &R::thumbnail_v2), field("duration", &R::duration),
      field("category", &R::category), field("state", &R::state), field("view_count", &R::view_count),
      field("comment_count", &R::comment_count), field("favorite_count", &R::favorite_count),
      field("up_count", &R::up_count), field("down_count", &R::down_count), field("published", &R::published),
      list("operation_limit", &R::operation_limit), list("streamtypes", &R::streamtypes),
      field("public_type", &R::public_type));
}

// The videos of a category. The reply's "errno" (when not empty) and "errmsg" go into the header;
// the list is read only when the code is then 0 and "videos" is not empty.
struct oa_videos_by_category {
  oa_result_header header;
  std::vector<oa_videos_by_category_item> videos;
};

constexpr auto fields(const oa_videos_by_category*) {
  using namespace qx::utils;
  return std::make_tuple(errno_envelope(), list("videos", &oa_videos_by_category::videos).when(When::not_empty));
}

// The request of the videos of a category: each member sent under its own name, only when not
// empty, with the client's own id.
struct oa_videos_by_category_param {
  std::string category;
  std::string genre;
  std::string period;
  std::string orderby;
  std::string page;
  std::string count;
};

// One video of the dvd list. Its user is read whatever "user" holds: missing or null gives empty
// texts, any other kind than an object fails.
struct oa_videos_dvd_item {
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string thumbnail_v2;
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

constexpr auto fields(const oa_videos_dvd_item*) {
  using namespace qx::utils;
  using R = oa_videos_dvd_item;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("link", &R::link), field("thumbnail", &R::thumbnail),
      field("thumbnail_v2", &R::thumbnail_v2), field("duration", &R::duration), field("category", &R::category),
      field("state", &R::state), field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
      field("comment_count", &R::comment_count), field("up_count", &R::up_count), field("down_count", &R::down_count),
      field("published", &R::published), embedded("user", &R::user), list("operation_limit", &R::operation_limit),
      list("streamtypes", &R::streamtypes));
}

// The dvd video list.
struct oa_videos_dvd {
  oa_result_header header;
  std::string total;
  std::string category;
  std::vector<oa_videos_dvd_item> videos;
};

constexpr auto fields(const oa_videos_dvd*) {
  using namespace qx::utils;
  using R = oa_videos_dvd;
  return std::make_tuple(field("total", &R::total), field("category", &R::category), list("videos", &R::videos));
}

// The request of the dvd list. `client_id` goes out in place of the client's own (also when
// empty); `category` and `mv_singer` go out URL-escaped with the dot escaped too.
struct oa_videos_dvd_param {
  std::string client_id;
  std::string category;
  std::string area;
  std::string tags;
  std::string orderby;
  std::string page;
  std::string count;
  std::string mv_singer;
};

// The tags offered for uploads.
struct oa_uploads_info_tags {
  oa_result_header header;
  std::string total;
  std::vector<std::string> tags;
};

namespace qx::utils {
// The "name" of one tag element as text (an element without one gives an empty text; an element
// that is not an object or null fails).
void read_tag_name(const Json::Value& value, std::string& out);
}  // namespace qx::utils

constexpr auto fields(const oa_uploads_info_tags*) {
  using namespace qx::utils;
  using R = oa_uploads_info_tags;
  return std::make_tuple(field("total", &R::total), list("tags", &R::tags).of(&read_tag_name));
}

// Whether a video is a paid course: "data"."id" and "data"."types"."course".
struct oa_edcation_paid_video {
  oa_result_header header;
  std::string id;
  std::string course;
};

constexpr auto fields(const oa_edcation_paid_video*) {
  using namespace qx::utils;
  using R = oa_edcation_paid_video;
  return std::make_tuple(within("data", field("id", &R::id), within("types", field("course", &R::course))));
}

// The records of the video changes: the "id" of the video changed.
struct oa_videos_destroy {
  oa_result_header header;
  std::string id;
};

struct oa_videos_update {
  oa_result_header header;
  std::string id;
};

struct oa_videos_favorite_destroy {
  oa_result_header header;
  std::string id;
};

struct oa_videos_favorite_create {
  oa_result_header header;
  std::string id;
};

template <class R>
constexpr auto changed_video_fields() {
  return std::make_tuple(qx::utils::field("id", &R::id));
}
constexpr auto fields(const oa_videos_destroy*) {
  return changed_video_fields<oa_videos_destroy>();
}
constexpr auto fields(const oa_videos_update*) {
  return changed_video_fields<oa_videos_update>();
}
constexpr auto fields(const oa_videos_favorite_destroy*) {
  return changed_video_fields<oa_videos_favorite_destroy>();
}
constexpr auto fields(const oa_videos_favorite_create*) {
  return changed_video_fields<oa_videos_favorite_create>();
}

// The request of a video update. `client_id` goes out in place of the client's own (also when
// empty); the optional members go out in the order title, tags, watch_password, description,
// thumbnail_seq, category, panorama, each only when not empty.
struct oa_videos_update_param {
  std::string client_id;
  std::string access_token;
  std::string video_id;
  std::string title;
  std::string tags;
  std::string category;
  std::string copyright_type;
  std::string public_type;
  std::string watch_password;
  std::string description;
  std::string thumbnail_seq;
  std::string panorama;
};
