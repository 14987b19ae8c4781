#pragma once
// Records of the recommendation lists and of the identifier decoding, each with the field list it
// is read by. Two operations read each of the personal and the video list records, one of them a
// key more (and the show list keeps only some entries), so those name their lists.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// "e", "ver", "ord", "totalNum", "req_id", then the entries of "data" read by `entry`; `keep`, when
// given, says which entries read whole are appended.
template <class R, class Entry>
constexpr auto packed_list_fields(Entry entry,
                                  bool (*keep)(const typename decltype(R::data)::value_type&) = nullptr) {
  using namespace qx::utils;
  return std::make_tuple(field("e", &R::e), field("ver", &R::ver), field("ord", &R::ord),
                         field("totalNum", &R::totalNum), field("req_id", &R::req_id),
                         list("data", &R::data).of(entry).keep_if(keep));
}

// One tag of a personal recommendation.
struct oa_personal_packed_list_item1 {
  std::string id;
  std::string weight;
  std::string name;
};

constexpr auto fields(const oa_personal_packed_list_item1*) {
  using namespace qx::utils;
  using R = oa_personal_packed_list_item1;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("weight", &R::weight));
}

// One personal recommendation. "streamtypes" is a single text here.
struct oa_personal_packed_list_item2 {
  std::string type;
  std::string id;
  std::string dma;
  std::string dct;
  std::string algInfo;
  std::string codeId;
  std::string title;
  std::string playAmount;
  std::string commentCount;
  std::string totalTime;
  std::string playLink;
  std::string picUrl;
  std::string recClickLogUrl;  // the find list's only
  std::vector<oa_personal_packed_list_item1> tags;
  std::string streamtypes;
};

constexpr auto personal_entry_head_fields() {
  using namespace qx::utils;
  using R = oa_personal_packed_list_item2;
  return std::make_tuple(field("type", &R::type), field("id", &R::id), field("dma", &R::dma), field("dct", &R::dct),
                         field("algInfo", &R::algInfo), field("codeId", &R::codeId), field("title", &R::title),
                         field("playAmount", &R::playAmount), field("commentCount", &R::commentCount),
                         field("totalTime", &R::totalTime), field("playLink", &R::playLink),
                         field("picUrl", &R::picUrl));
}

constexpr auto personal_entry_tail_fields() {
  using namespace qx::utils;
  using R = oa_personal_packed_list_item2;
  return std::make_tuple(list("tags", &R::tags), field("streamtypes", &R::streamtypes));
}

// The personal list and the find list: the same record, the find list's entries with
// "recClickLogUrl" (after "picUrl").
struct oa_personal_packed_list {
  oa_result_header header;
  std::string e;
  std::string ver;
  std::string ord;
  std::string totalNum;
  std::string req_id;
  std::vector<oa_personal_packed_list_item2> data;
};

constexpr auto personal_packed_list_fields() {
  return packed_list_fields<oa_personal_packed_list>(
      std::tuple_cat(personal_entry_head_fields(), personal_entry_tail_fields()));
}

constexpr auto find_packed_list_fields() {
  using R = oa_personal_packed_list_item2;
  return packed_list_fields<oa_personal_packed_list>(
      std::tuple_cat(personal_entry_head_fields(),
                     std::make_tuple(qx::utils::field("recClickLogUrl", &R::recClickLogUrl)),
                     personal_entry_tail_fields()));
}

// One film recommendation.
struct oa_pmovie_packed_list_item {
  std::string type;
  std::string id;
  std::string ver;
  std::string dma;
  std::string dct;
  std::string algInfo;
  std::string title;
  std::string picUrl;
  std::string playLink;
  std::string recClickLogUrl;
};

constexpr auto fields(const oa_pmovie_packed_list_item*) {
  using namespace qx::utils;
  using R = oa_pmovie_packed_list_item;
  return std::make_tuple(field("type", &R::type), field("id", &R::id), field("ver", &R::ver), field("dma", &R::dma),
                         field("dct", &R::dct), field("algInfo", &R::algInfo), field("title", &R::title),
                         field("playLink", &R::playLink), field("picUrl", &R::picUrl),
                         field("recClickLogUrl", &R::recClickLogUrl));
}

// The film list: "pn" first, then the keys every list has.
struct oa_pmovie_packed_list {
  oa_result_header header;
  std::string pn;
  std::string e;
  std::string ver;
  std::string ord;
  std::string totalNum;
  std::string req_id;
  std::vector<oa_pmovie_packed_list_item> data;
};

constexpr auto fields(const oa_pmovie_packed_list*) {
  using namespace qx::utils;
  using R = oa_pmovie_packed_list;
  return std::tuple_cat(std::make_tuple(field("pn", &R::pn)), packed_list_fields<R>(OwnFields{}));
}

// One recommendation related to a video or a show. Most members are read only from a value that
// is not null, [] or {}; spare1 and spare2 are never written.
struct oa_video_packed_list_item {
  std::string type;
  std::string id;
  std::string dma;
  std::string dct;
  std::string algInfo;
  std::string title;
  std::string codeId;
  std::string userId;
  std::string userName;
  std::string picUrl;
  std::string vPicUrl;  // the show list's only
  std::string totalTime;
  std::string playAmount;
  std::string commentCount;
  std::string favoriteCount;
  std::string upCount;
  std::string downCount;
  std::string streamtypes;
  std::string mm;
  std::string onlineAmount;
  std::string spare1;
  std::string spare2;
  std::string liveHouse;
  std::string clickRecordType;
  std::string clickLogUrl;
  std::string playLink;
};

constexpr auto video_entry_head_fields() {
  using namespace qx::utils;
  using R = oa_video_packed_list_item;
  return std::make_tuple(field("mm", &R::mm), field("type", &R::type), field("id", &R::id), field("dma", &R::dma),
                         field("dct", &R::dct), field("algInfo", &R::algInfo), field("title", &R::title),
                         field("codeId", &R::codeId).when(When::not_empty),
                         field("userId", &R::userId).when(When::not_empty),
                         field("userName", &R::userName).when(When::not_empty), field("picUrl", &R::picUrl));
}

constexpr auto video_entry_tail_fields() {
  using namespace qx::utils;
  using R = oa_video_packed_list_item;
  return std::make_tuple(field("totalTime", &R::totalTime).when(When::not_empty),
                         field("playAmount", &R::playAmount).when(When::not_empty),
                         field("commentCount", &R::commentCount).when(When::not_empty),
                         field("favoriteCount", &R::favoriteCount).when(When::not_empty),
                         field("upCount", &R::upCount).when(When::not_empty),
                         field("downCount", &R::downCount).when(When::not_empty),
                         field("streamtypes", &R::streamtypes).when(When::not_empty),
                         field("onlineAmount", &R::onlineAmount).when(When::not_empty),
                         field("clickLogUrl", &R::clickLogUrl).when(When::not_empty),
                         field("playLink", &R::playLink).when(When::not_empty),
                         field("liveHouse", &R::liveHouse).when(When::not_empty),
                         field("clickRecordType", &R::clickRecordType).when(When::not_empty));
}

// The lists related to a video and to a show: the same record; the show list reads "vPicUrl"
// (after "picUrl") and keeps only the entries that can be played.
struct oa_video_packed_list {
  oa_result_header header;
  std::string e;
  std::string ver;
  std::string ord;
  std::string totalNum;
  std::string req_id;
  std::vector<oa_video_packed_list_item> data;
};

// An entry without a code id and without a play link leads nowhere.
inline bool has_code_or_play_link(const oa_video_packed_list_item& entry) {
  return !entry.codeId.empty() || !entry.playLink.empty();
}

constexpr auto video_packed_list_fields() {
  return packed_list_fields<oa_video_packed_list>(std::tuple_cat(video_entry_head_fields(), video_entry_tail_fields()));
}

constexpr auto show_packed_list_fields() {
  using R = oa_video_packed_list_item;
  return packed_list_fields<oa_video_packed_list>(
      std::tuple_cat(video_entry_head_fields(), std::make_tuple(qx::utils::field("vPicUrl", &R::vPicUrl)),
                     video_entry_tail_fields()),
      &has_code_or_play_link);
}

// What the video and show lists are asked for. Texts marked optional go out only when not empty.
struct oa_video_packed_list_param {
  std::string guid;
  std::string uid;  // optional
  std::string vid;
  std::string sid;   // optional; the show list sends it decoded
  std::string cate;  // optional
  std::string site;
  std::string apptype;
  std::string pg;
  std::string module;
  std::string pl;
  std::string needTags;    // optional
  bool atrEnable = false;  // true adds "atrEnable=true"
};

// One decoded identifier.
struct oa_schemas_decode_item {
  std::string id;
  std::string id_encode;
};

constexpr auto fields(const oa_schemas_decode_item*) {
  using namespace qx::utils;
  using R = oa_schemas_decode_item;
  return std::make_tuple(field("id", &R::id), field("id_encode", &R::id_encode));
}

// Decoded identifiers: the caller finds them here when the call returns (no callback). "ids" may be
// an array or an object, whose member values count in name order.
struct oa_schemas_decode {
  oa_result_header header;
  std::string total;
  std::vector<oa_schemas_decode_item> ids;
};
