#pragma once
// Records of the account, profile, play-log and friendship operations, each with the field list
// it is read by.

#include <string>
#include <tuple>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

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
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link),
                         field("avatar", &R::avatar), field("avatar_large", &R::avatar_large),
                         field("gender", &R::gender), field("description", &R::description),
                         field("videos_count", &R::videos_count), field("playlists_count", &R::playlists_count),
                         field("favorites_count", &R::favorites_count), field("followers_count", &R::followers_count),
                         field("following_count", &R::following_count), field("statuses_count", &R::statuses_count),
                         field("subscribe_count", &R::subscribe_count), field("vv_count", &R::vv_count),
                         field("is_vip", &R::is_vip), field("is_share", &R::is_share),
                         field("is_verified", &R::is_verified), field("is_mask", &R::is_mask),
                         field("regist_time", &R::regist_time));
}
