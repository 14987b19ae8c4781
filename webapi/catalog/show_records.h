#pragma once
// Records of the show operations (one show, its episode videos, the shows of a category), each
// with the field list it is read by, and their request records.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One audio language of a video.
struct oa_shows_videos_audiolang {
  std::string lang;
  std::string vid;
};

constexpr auto fields(const oa_shows_videos_audiolang*) {
  using namespace qx::utils;
  using R = oa_shows_videos_audiolang;
  return std::make_tuple(field("lang", &R::lang), field("vid", &R::vid));
}

// One episode video of a show.
struct oa_shows_videos_item {
  std::string id;
  std::string title;
  std::string link;
  std::string thumbnail;
  std::string thumbnail_v2;
  std::string duration;
  std::string category;
  std::string view_count;
  std::string favorite_count;
  std::string comment_count;
  std::string up_count;
  std::string down_count;
  std::string stage;
  std::string seq;
  std::string published;
  std::vector<std::string> operation_limit;
  std::vector<std::string> streamtypes;
  std::string state;
  std::string rc_title;
  std::vector<oa_shows_videos_audiolang> audiolang;
};

constexpr auto fields(const oa_shows_videos_item*) {
  using namespace qx::utils;
  using R = oa_shows_videos_item;
  return std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("link", &R::link), field("thumbnail", &R::thumbnail),
      field("thumbnail_v2", &R::thumbnail_v2), field("duration", &R::duration), field("category", &R::category),
      field("view_count", &R::view_count), field("favorite_count", &R::favorite_count),
      field("comment_count", &R::comment_count), field("up_count", &R::up_count), field("down_count", &R::down_count),
      field("stage", &R::stage), field("seq", &R::seq), field("published", &R::published), field("state", &R::state),
      field("rc_title", &R::rc_title), list("streamtypes", &R::streamtypes),
      list("operation_limit", &R::operation_limit), list("audiolang", &R::audiolang));
}

// The episode videos of a show.
struct oa_shows_videos {
  oa_result_header header;
  std::string total;
  std::vector<oa_shows_videos_item> videos;
};

constexpr auto fields(const oa_shows_videos*) {
  using namespace qx::utils;
  using R = oa_shows_videos;
  return std::make_tuple(field("total", &R::total), list("videos", &R::videos));
}

// What the episode videos are asked for. Its client id is sent in place of the client's own.
struct oa_shows_videos_param {
  std::string client_id;
  std::string show_id;
  std::string show_videotype;   // optional
  std::string show_videostage;  // optional
  std::string audiolang;        // optional
  std::string orderby;
  std::string page;  // optional only when page_optional
  std::string count;
  bool page_optional = false;
};

// One alias of a show.
struct oa_shows_show_alias {
  std::string type;
  std::string alias;
};

constexpr auto fields(const oa_shows_show_alias*) {
  using namespace qx::utils;
  using R = oa_shows_show_alias;
  return std::make_tuple(field("alias", &R::alias), field("type", &R::type));
}

// A director.
struct oa_shows_show_item1 {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_shows_show_item1*) {
  using namespace qx::utils;
  using R = oa_shows_show_item1;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link));
}

// A performer, or a host of a show without performers.
struct oa_shows_show_item2 {
  std::string id;
  std::string name;
  std::string link;
  std::string character;
};

constexpr auto fields(const oa_shows_show_item2*) {
  using namespace qx::utils;
  using R = oa_shows_show_item2;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link),
                         field("character", &R::character));
}

// A voice actor.
struct oa_shows_show_item3 {
  std::string id;
  std::string name;
  std::string link;
};

constexpr auto fields(const oa_shows_show_item3*) {
  using namespace qx::utils;
  using R = oa_shows_show_item3;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("link", &R::link));
}

// Who made a show.
struct oa_shows_show_attr {
  std::vector<oa_shows_show_item1> director;
  std::vector<oa_shows_show_item2> performer;
  std::vector<oa_shows_show_item3> voice;
};

// "director", then "performer" (or, when that has no elements, "host"), then "voice".
void read_show_attr(const Json::Value& attr, oa_shows_show_attr& out);

// The episode a show stands at.
struct oa_shows_show_episode {
  std::string id;
  std::string title;
  std::string link;
  std::vector<std::string> streamtypes;
  std::vector<std::string> operation_limit;
  std::vector<oa_shows_videos_audiolang> audiolang;
};

constexpr auto fields(const oa_shows_show_episode*) {
  using namespace qx::utils;
  using R = oa_shows_show_episode;
  return std::make_tuple(field("link", &R::link), field("id", &R::id), field("title", &R::title),
                         list("streamtypes", &R::streamtypes), list("operation_limit", &R::operation_limit),
                         list("audiolang", &R::audiolang));
}

// The paid terms of a show.
struct oa_shows_show_premium {
  std::string onlinetime;
  std::string offlinetime;
  std::string permit_duration;
  std::string price;
  std::vector<std::string> pay_type;
};

constexpr auto fields(const oa_shows_show_premium*) {
  using namespace qx::utils;
  using R = oa_shows_show_premium;
  return std::make_tuple(field("onlinetime", &R::onlinetime), field("offlinetime", &R::offlinetime),
                         field("permit_duration", &R::permit_duration), field("price", &R::price),
                         list("pay_type", &R::pay_type));
}

// One show, described in full. spare1 to spare5 are never written; "episode" and "premium" are
// read only when they hold something.
struct oa_shows_show {
  oa_result_header header;
  std::string id;
  std::string name;
  std::string subtitle;
  std::vector<oa_shows_show_alias> alias;
  std::string link;
  std::string play_link;
  std::string poster;
  std::string poster_large;
  std::string thumbnail;
  std::vector<std::string> streamtypes;
  std::string genre;
  std::string area;
  std::string episode_count;
  std::string episode_updated;
  std::string episode_collected;
  std::string update_notice;
  std::string view_count;
  std::vector<std::string> hasvideotype;
  std::string score;
  std::string paid;
  std::string released;
  std::string releasedate_mainland;
  std::string createtime;
  std::string published;
  std::string category;
  std::string spare1;
  std::string description;  // the show's own, not the header's
  std::string rank;
  std::string view_yesterday_count;
  std::string view_week_count;
  std::string comment_count;
  std::string favorite_count;
  std::string up_count;
  std::string down_count;
  std::string douban_num;
  std::string spare2;
  std::string spare3;
  oa_shows_show_attr attr;
  std::string spare4;
  oa_shows_show_episode episode;
  std::string state;
  std::string copyright_status;
  oa_shows_show_premium premium;
  bool completed = false;
  std::string spare5;
};

constexpr auto fields(const oa_shows_show*) {
  using namespace qx::utils;
  using R = oa_shows_show;
  return std::make_tuple(
      field("id", &R::id), field("name", &R::name), field("subtitle", &R::subtitle), field("link", &R::link),
      field("play_link", &R::play_link), field("poster", &R::poster), field("poster_large", &R::poster_large),
      field("thumbnail", &R::thumbnail), field("genre", &R::genre), field("area", &R::area),
      field("episode_count", &R::episode_count), field("episode_updated", &R::episode_updated),
      field("episode_collected", &R::episode_collected), field("update_notice", &R::update_notice),
      field("view_count", &R::view_count), field("score", &R::score), field("paid", &R::paid),
      field("released", &R::released), field("releasedate_mainland", &R::releasedate_mainland),
      field("createtime", &R::createtime), field("published", &R::published), field("category", &R::category),
      field("description", &R::description), field("rank", &R::rank),
      field("view_yesterday_count", &R::view_yesterday_count), field("view_week_count", &R::view_week_count),
      field("favorite_count", &R::favorite_count), field("comment_count", &R::comment_count),
      field("up_count", &R::up_count), field("down_count", &R::down_count), field("douban_num", &R::douban_num),
      field("copyright_status", &R::copyright_status), field("state", &R::state), field("completed", &R::completed),
      list("streamtypes", &R::streamtypes), list("alias", &R::alias), list("hasvideotype", &R::hasvideotype),
      embedded("attr", &R::attr).of(&read_show_attr), embedded("episode", &R::episode).when(When::has_size),
      embedded("premium", &R::premium).when(When::has_size));
}

// One show of a category ("completed" is a text here).
struct oa_shows_by_category_item {
  std::string id;
  std::string name;
  std::string link;
  std::string play_link;
  std::string last_play_link;
  std::string poster;
  std::string thumbnail;
  std::vector<std::string> streamtypes;
  std::string showkind;
  std::string episode_count;
  std::string episode_updated;
  std::string view_count;
  std::vector<std::string> hasvideotype;
  std::string completed;
  std::string score;
  std::string paid;
  std::string released;
  std::string published;
  std::string category;
  std::string comment_count;
  std::string favorite_count;
  std::string lastupdate;
};

constexpr auto fields(const oa_shows_by_category_item*) {
  using namespace qx::utils;
  using R = oa_shows_by_category_item;
  return std::make_tuple(
      field("id", &R::id), field("name", &R::name), field("link", &R::link), field("play_link", &R::play_link),
      field("last_play_link", &R::last_play_link), field("poster", &R::poster), field("thumbnail", &R::thumbnail),
      list("streamtypes", &R::streamtypes), field("showkind", &R::showkind), field("episode_count", &R::episode_count),
      field("episode_updated", &R::episode_updated), field("view_count", &R::view_count), field("score", &R::score),
      field("paid", &R::paid), field("released", &R::released), field("published", &R::published),
      field("category", &R::category), list("hasvideotype", &R::hasvideotype), field("completed", &R::completed),
      field("comment_count", &R::comment_count), field("favorite_count", &R::favorite_count),
      field("lastupdate", &R::lastupdate));
}

// The shows of a category. The reply's own "errno" (unless empty) and "errmsg" go into the
// header; the shows are read only when that code is 0.
struct oa_shows_by_category {
  oa_result_header header;
  std::vector<oa_shows_by_category_item> shows;
};

constexpr auto fields(const oa_shows_by_category*) {
  using namespace qx::utils;
  using R = oa_shows_by_category;
  return std::make_tuple(errno_envelope(), list("shows", &R::shows));
}

// What the shows of a category are asked for: each member goes out only when not empty.
struct oa_shows_by_category_param {
  std::string category;
  std::string genre;
  std::string area;
  std::string paid;
  std::string release_year;
  std::string orderby;
  std::string hasvideotype;
  std::string page;
  std::string count;
};
