#pragma once
// Records of the searches, schemas, relay searches and topic operations, each with the field list
// it is read by (or, where the operation picks the object it reads, the list of that object).

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One completion of a keyword.
struct oa_searches_keyword_complete_item {
  std::string c;
  std::string d;
};

constexpr auto fields(const oa_searches_keyword_complete_item*) {
  using namespace qx::utils;
  using R = oa_searches_keyword_complete_item;
  return std::make_tuple(field("c", &R::c), field("d", &R::d));
}

// The completions of a keyword.
struct oa_searches_keyword_complete {
  oa_result_header header;
  std::string total;
  std::string cost;
  std::string q;
  std::vector<oa_searches_keyword_complete_item> r;
};

constexpr auto fields(const oa_searches_keyword_complete*) {
  using namespace qx::utils;
  using R = oa_searches_keyword_complete;
  return std::make_tuple(field("total", &R::total), field("cost", &R::cost), field("q", &R::q), list("r", &R::r));
}

// One video category.
struct oa_schemas_video_category_item {
  std::string term;
  std::string id;
  std::string label;
  std::string lang;
};

constexpr auto fields(const oa_schemas_video_category_item*) {
  using namespace qx::utils;
  using R = oa_schemas_video_category_item;
  return std::make_tuple(field("term", &R::term), field("label", &R::label), field("lang", &R::lang),
                         field("id", &R::id));
}

// The video categories.
struct oa_schemas_video_category {
  oa_result_header header;
  std::vector<oa_schemas_video_category_item> categories;
};

constexpr auto fields(const oa_schemas_video_category*) {
  using namespace qx::utils;
  return std::make_tuple(list("categories", &oa_schemas_video_category::categories));
}

// How sensitive a text is.
struct oa_schemas_sensitive_match {
  oa_result_header header;
  std::string level;
};

constexpr auto fields(const oa_schemas_sensitive_match*) {
  using namespace qx::utils;
  return std::make_tuple(field("level", &oa_schemas_sensitive_match::level));
}

// One address of a programme on a source site.
struct oa_searches_show_address_unite_item2 {
  std::string url;
  std::string order;
  std::string video_type;
  std::string name;
  std::string rurl;
};

constexpr auto fields(const oa_searches_show_address_unite_item2*) {
  using namespace qx::utils;
  using R = oa_searches_show_address_unite_item2;
  return std::make_tuple(field("url", &R::url), field("order", &R::order), field("video_type", &R::video_type),
                         field("rurl", &R::rurl), field("name", &R::name));
}

// One source site of a programme.
struct oa_searches_show_address_unite_item1 {
  std::vector<oa_searches_show_address_unite_item2> addresses;
  std::string source_site;
  std::string total;
};

constexpr auto fields(const oa_searches_show_address_unite_item1*) {
  using namespace qx::utils;
  using R = oa_searches_show_address_unite_item1;
  return std::make_tuple(list("addresses", &R::addresses), field("source_site", &R::source_site),
                         field("total", &R::total));
}

// A programme's addresses over its source sites, read from the reply member named by the
// programme id; programme_id is that id, set whenever a reply was read.
struct oa_searches_show_address_unite {
  oa_result_header header;
  std::string programme_id;
  std::vector<oa_searches_show_address_unite_item1> list;
};

// One episode of a programme on a site.
struct oa_searches_direct_item1 {
  std::string logo;
  std::string tagType;
  std::string seconds;
  std::string lastUpdate;
  std::string viewOrder;
  std::string name;
  std::string orderStage;
  std::string vid;
  std::string orderId;
  std::string url;
  std::vector<std::string> opLimit;
};

constexpr auto fields(const oa_searches_direct_item1*) {
  using namespace qx::utils;
  using R = oa_searches_direct_item1;
  return std::make_tuple(field("url", &R::url), field("name", &R::name), field("seconds", &R::seconds),
                         field("orderId", &R::orderId), field("orderStage", &R::orderStage), field("vid", &R::vid),
                         field("tagType", &R::tagType), field("lastUpdate", &R::lastUpdate),
                         field("viewOrder", &R::viewOrder), field("logo", &R::logo), list("opLimit", &R::opLimit));
}

// One site that offers a programme (spare_text is never written).
struct oa_searches_direct_item2 {
  std::string id;
  std::string paid;
  std::string displaystatus;
  std::string siteId;
  std::string episodeCollected;
  std::string hd;
  std::string spare_text;
  std::string outerId;
  std::vector<oa_searches_direct_item1> episode;
};

constexpr auto fields(const oa_searches_direct_item2*) {
  using namespace qx::utils;
  using R = oa_searches_direct_item2;
  return std::make_tuple(field("id", &R::id), field("siteId", &R::siteId), field("displaystatus", &R::displaystatus),
                         field("episodeCollected", &R::episodeCollected), field("hd", &R::hd),
                         field("paid", &R::paid), field("outerId", &R::outerId), list("episode", &R::episode));
}

// The direct search of a programme. Its field list reads the result object, which the operation
// picks out of the reply first.
struct oa_searches_direct {
  oa_result_header header;
  std::vector<oa_searches_direct_item2> programmeSite;
};

constexpr auto fields(const oa_searches_direct*) {
  using namespace qx::utils;
  return std::make_tuple(list("programmeSite", &oa_searches_direct::programmeSite));
}

// One playlist category.
struct oa_schemas_playlist_category_item {
  std::string term;
  std::string label;
  std::string lang;
};

constexpr auto fields(const oa_schemas_playlist_category_item*) {
  using namespace qx::utils;
  using R = oa_schemas_playlist_category_item;
  return std::make_tuple(field("term", &R::term), field("label", &R::label), field("lang", &R::lang));
}

// The playlist categories.
struct oa_schemas_playlist_category {
  oa_result_header header;
  std::vector<oa_schemas_playlist_category_item> category;
};

constexpr auto fields(const oa_schemas_playlist_category*) {
  using namespace qx::utils;
  return std::make_tuple(list("category", &oa_schemas_playlist_category::category));
}

// One show of a performer. Both counts are the leading number of their text (at least 1 in every
// show kept).
struct oa_performer_relative_shows_item {
  std::string pk_odshow;
  std::string showid;
  std::string showname;
  std::string show_thumburl;
  std::string show_vthumburl;
  std::string showtotal_vv;
  std::vector<std::string> hasvideotype;
  std::string state;
  std::string showcategory;
  std::string releasedate;
  int episode_total = 0;
  int episode_collected = 0;
};

constexpr auto fields(const oa_performer_relative_shows_item*) {
  using namespace qx::utils;
  using R = oa_performer_relative_shows_item;
  return std::make_tuple(field("pk_odshow", &R::pk_odshow), field("showid", &R::showid),
                         field("showname", &R::showname), field("show_thumburl", &R::show_thumburl),
                         field("show_vthumburl", &R::show_vthumburl), field("showtotal_vv", &R::showtotal_vv),
                         field("episode_total", &R::episode_total, read_atoi),
                         field("episode_collected", &R::episode_collected, read_atoi),
                         list("hasvideotype", &R::hasvideotype), field("state", &R::state),
                         field("showcategory", &R::showcategory), field("releasedate", &R::releasedate));
}

// A show whose "state" is exactly "normal" and whose two episode counts are at least 1.
bool is_normal_show_with_episodes(const Json::Value& show);

// A performer's shows: only the normal ones with episodes.
struct oa_performer_relative_shows {
  oa_result_header header;
  std::vector<oa_performer_relative_shows_item> results;
};

constexpr auto fields(const oa_performer_relative_shows*) {
  using namespace qx::utils;
  return std::make_tuple(
      list("results", &oa_performer_relative_shows::results).admit_if(&is_normal_show_with_episodes));
}

// One performer (spare_text is never written).
struct oa_performers_info_item {
  std::string pk_odperson;
  std::string personid;
  std::string personname;
  std::string spare_text;
  std::string hasthumb;
  std::string thumburl;
};

constexpr auto fields(const oa_performers_info_item*) {
  using namespace qx::utils;
  using R = oa_performers_info_item;
  return std::make_tuple(field("pk_odperson", &R::pk_odperson), field("personid", &R::personid),
                         field("hasthumb", &R::hasthumb), field("thumburl", &R::thumburl),
                         field("personname", &R::personname));
}

// Performers, by their ids.
struct oa_performers_info {
  oa_result_header header;
  std::vector<oa_performers_info_item> results;
};

constexpr auto fields(const oa_performers_info*) {
  using namespace qx::utils;
  return std::make_tuple(list("results", &oa_performers_info::results));
}

// One topic.
struct oa_show_recommend_topic_list_item {
  std::string name;
  std::string tid;
  std::string banner;
  std::string desc;
  std::string share_text;
  std::string video_num;
  std::string join_num;
  std::string comment_num;
};

// Topics: the recommended ones, or the signed topic list. The two operations read it differently,
// so each names its own field list.
struct oa_show_recommend_topic_list {
  oa_result_header header;
  int error = 0;
  std::string msg;
  int total = 0;
  int hot_topic_num = 0;
  int join_topic_num = 0;
  std::vector<oa_show_recommend_topic_list_item> topic_list;
};

// The signed topic list's reading: the name from "tname"; an element counts only when it carries
// one (not null); the list only from a non-empty array.
constexpr auto list_topics_fields() {
  using namespace qx::utils;
  using R = oa_show_recommend_topic_list;
  using Item = oa_show_recommend_topic_list_item;
  return std::make_tuple(
      field("error", &R::error), field("msg", &R::msg), field("total", &R::total),
      field("hot_topic_num", &R::hot_topic_num), field("join_topic_num", &R::join_topic_num),
      list("result", &R::topic_list)
          .when(When::nonempty_array)
          .only_with("tname")
          .of(std::make_tuple(field("tname", &Item::name), field("tid", &Item::tid), field("banner", &Item::banner),
                              field("desc", &Item::desc), field("video_num", &Item::video_num),
                              field("join_num", &Item::join_num), field("comment_num", &Item::comment_num))));
}

// The recommended topics' reading: "total" and the list inside "result"; the name from "name"; an
// element counts only when it carries one (not null); the list only from a non-empty array.
constexpr auto recommend_topic_list_fields() {
  using namespace qx::utils;
  using R = oa_show_recommend_topic_list;
  using Item = oa_show_recommend_topic_list_item;
  return std::make_tuple(
      field("error", &R::error), field("msg", &R::msg),
      within("result", field("total", &R::total),
             list("topic_list", &R::topic_list)
                 .when(When::nonempty_array)
                 .only_with("name")
                 .of(std::make_tuple(field("name", &Item::name), field("tid", &Item::tid),
                                     field("banner", &Item::banner), field("desc", &Item::desc),
                                     field("share_text", &Item::share_text), field("video_num", &Item::video_num),
                                     field("join_num", &Item::join_num), field("comment_num", &Item::comment_num)))));
}

// Topics found by name: the name and two counts of each, under the same rules as the other topic
// lists.
struct oa_show_search_topic_list {
  oa_result_header header;
  int error = 0;
  std::string errmsg;
  std::vector<oa_show_recommend_topic_list_item> data;
};

constexpr auto fields(const oa_show_search_topic_list*) {
  using namespace qx::utils;
  using R = oa_show_search_topic_list;
  using Item = oa_show_recommend_topic_list_item;
  return std::make_tuple(field("error", &R::error), field("errmsg", &R::errmsg),
                         list("data", &R::data)
                             .when(When::nonempty_array)
                             .only_with("name")
                             .of(std::make_tuple(field("name", &Item::name), field("video_num", &Item::video_num),
                                                 field("join_num", &Item::join_num))));
}
