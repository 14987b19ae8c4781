#pragma once
// The full description of one video, as the single and the batch lookup read it, with the field
// list it is read by.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

namespace qx::utils {
// The text reading, then one leading backspace byte (0x08) removed; every other byte stays as
// it came, invalid UTF-8 and NUL included.
void read_video_title(const Json::Value& value, std::string& out);
}  // namespace qx::utils

// Embedded records are read in the order id, link, name (the uploader, the source, the show) and
// desc, no (the block reason).
struct oa_videos_show_user {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_videos_show_user*) {
  using namespace qx::utils;
  using R = oa_videos_show_user;
  return std::make_tuple(field("id", &R::id), field("link", &R::link), field("name", &R::name));
}

struct oa_videos_show_blocked_reason {
  std::string no;
  std::string desc;
};

constexpr auto fields(const oa_videos_show_blocked_reason*) {
  using namespace qx::utils;
  using R = oa_videos_show_blocked_reason;
  return std::make_tuple(field("desc", &R::desc), field("no", &R::no));
}

// Never filled.
struct oa_videos_show_item3 {
  std::string spare_text1;
  std::string spare_text2;
  std::string spare_text3;
};

// The show a video belongs to; the members after `link` are never filled.
struct oa_videos_show_show {
  std::string id;
  std::string name;
  std::string link;
  std::string spare_text1;
  std::vector<std::string> spare_list;
  std::string spare_text2;
  std::string spare_text3;
  std::string spare_text4;
  std::string spare_text5;
};

constexpr auto fields(const oa_videos_show_show*) {
  using namespace qx::utils;
  using R = oa_videos_show_show;
  return std::make_tuple(field("id", &R::id), field("link", &R::link), field("name", &R::name));
}

// One audio language.
struct oa_videos_show_item1 {
  std::string id;
  std::string url;
  std::string lang;
};

constexpr auto fields(const oa_videos_show_item1*) {
  using namespace qx::utils;
  using R = oa_videos_show_item1;
  return std::make_tuple(field("id", &R::id), field("url", &R::url), field("lang", &R::lang));
}

// One person.
struct oa_videos_show_item2 {
  std::string id;
  std::string name;
  std::string start;
  std::string type;
  std::string link;
};

constexpr auto fields(const oa_videos_show_item2*) {
  using namespace qx::utils;
  using R = oa_videos_show_item2;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("start", &R::start),
                         field("type", &R::type), field("link", &R::link));
}

struct oa_videos_show_dvd {
  std::vector<oa_videos_show_item1> audiolang;
  std::vector<oa_videos_show_item2> person;
};

constexpr auto fields(const oa_videos_show_dvd*) {
  using namespace qx::utils;
  using R = oa_videos_show_dvd;
  return std::make_tuple(list("audiolang", &R::audiolang), list("person", &R::person));
}

// Never filled.
struct oa_videos_show_item4 {
  std::string spare_text1;
  std::string spare_text2;
};

struct oa_videos_show_source {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_videos_show_source*) {
  using namespace qx::utils;
  using R = oa_videos_show_source;
  return std::make_tuple(field("id", &R::id), field("link", &R::link), field("name", &R::name));
}

// One video. Lists grow with every reading (a record read twice holds both readings' entries).
struct oa_videos_show {
  oa_result_header header;
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string bigThumbnail;
  std::string duration;
  std::string category;
  std::string state;
  std::string created;
  std::string published;
  std::string description;  // the video's own, not the header's
  std::string player;
  std::string public_type;
  std::string copyright_type;
  oa_videos_show_user user;
  std::string tags;
  std::string view_count;
  std::string favorite_count;
  std::string comment_count;
  std::string up_count;
  std::string down_count;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
  oa_videos_show_blocked_reason blocked_reason;
  oa_videos_show_item3 spare_group1;
  oa_videos_show_show show;
  oa_videos_show_dvd dvd;
  oa_videos_show_item4 spare_group2;
  oa_videos_show_source source;
  std::string reference_count;
  std::vector<std::string> subcates;
  std::string is_panorama;
};

// The texts, the dvd lists (always: "dvd" missing or null gives no entry), the embedded records
// only when their object is not empty (else they keep what they held), then the lists.
constexpr auto fields(const oa_videos_show*) {
  using namespace qx::utils;
  using R = oa_videos_show;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title, &read_video_title), field("link", &R::link),
      field("thumbnail", &R::thumbnail), field("bigThumbnail", &R::bigThumbnail), field("duration", &R::duration),
      field("category", &R::category), field("state", &R::state), field("created", &R::created),
      field("published", &R::published), field("description", &R::description), field("player", &R::player),
      field("public_type", &R::public_type), field("copyright_type", &R::copyright_type), field("tags", &R::tags),
      field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
      field("comment_count", &R::comment_count), field("up_count", &R::up_count), field("down_count", &R::down_count),
      field("reference_count", &R::reference_count), field("is_panorama", &R::is_panorama), embedded("dvd", &R::dvd),
      embedded("user", &R::user).when(When::not_empty),
      embedded("blocked_reason", &R::blocked_reason).when(When::not_empty),
      embedded("source", &R::source).when(When::not_empty), embedded("show", &R::show).when(When::not_empty),
      list("operation_limit", &R::operation_limit), list("streamtypes", &R::streamtypes),
      list("subcates", &R::subcates));
}

// Several videos. Each element carries its own code: 0, or -3 when it could not be read whole
// (then it holds what was read before the failure); the batch's own code is -3 only when "total"
// or "videos" itself does not fit.
struct oa_videos_show_batch {
  oa_result_header header;
  std::string total;
  std::vector<oa_videos_show> videos;
};

namespace qx::utils {
// One element of a batch: code 0, then the video's own field list; a value that does not fit
// leaves code -3 and what was read before it (nothing is thrown, so the element is kept).
void read_batch_video(const Json::Value& value, oa_videos_show& out);
}  // namespace qx::utils

constexpr auto fields(const oa_videos_show_batch*) {
  using namespace qx::utils;
  using R = oa_videos_show_batch;
  return std::make_tuple(field("total", &R::total), list("videos", &R::videos).of(&read_batch_video));
}
