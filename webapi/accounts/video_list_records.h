#pragma once
// Records of the video lists and video changes, each with the field list it is read by.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One video of another user's list.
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
  return std::make_tuple(field("id", &R::id), field("title", &R::title), field("link", &R::link),
                         field("thumbnail", &R::thumbnail), field("duration", &R::duration),
                         field("category", &R::category), field("state", &R::state),
                         field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
                         field("comment_count", &R::comment_count), field("up_count", &R::up_count),
                         field("down_count", &R::down_count), field("published", &R::published),
                         field("public_type", &R::public_type), list("operation_limit", &R::operation_limit),
                         list("streamtypes", &R::streamtypes));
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
