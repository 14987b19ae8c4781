#pragma once
// Records of the data feeds (a channel's hot items, the headline feed, view counts of a batch of
// videos), each with the field list it is read by.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// ---- A channel's hot items ----

struct oa_channel_hotinfo {
  std::string title;
  std::string vv;
  std::string asubTrend;
  std::string homepageurl;
  std::string order;
};

constexpr auto fields(const oa_channel_hotinfo*) {
  using namespace qx::utils;
  using R = oa_channel_hotinfo;
  return std::make_tuple(field("asubTrend", &R::asubTrend), field("homepageurl", &R::homepageurl),
                         field("title", &R::title), field("vv", &R::vv), field("order", &R::order));
}

// Hot items by channel id: each call replaces the entry of the channel it asked for.
struct oa_channel_hotinfo_list {
  oa_result_header header;
  int reply_code = 0;  // the reply's own "code"
  std::map<int, std::vector<oa_channel_hotinfo>> channels;
};

// ---- The headline feed ----

// A feedback reason of an entry.
struct oa_headline_list_item1 {
  std::string fbid;
  std::string fbname;
  std::string fb_detail;
};

constexpr auto fields(const oa_headline_list_item1*) {
  using namespace qx::utils;
  using R = oa_headline_list_item1;
  return std::make_tuple(field("fbid", &R::fbid), field("fbname", &R::fbname), field("fb_detail", &R::fb_detail));
}

// A tag of an entry.
struct oa_headline_list_item2 {
  std::string id;
  std::string type;
  std::string name;
  std::string recClickLogUrl_tag;
};

constexpr auto fields(const oa_headline_list_item2*) {
  using namespace qx::utils;
  using R = oa_headline_list_item2;
  return std::make_tuple(field("id", &R::id), field("type", &R::type), field("name", &R::name),
                         field("recClickLogUrl_tag", &R::recClickLogUrl_tag));
}

// The uploader of an entry ("codeid" in lower case, unlike the entry's "codeId"; "subscribe" a
// text here).
struct oa_headline_list_uploader {
  std::string id;
  std::string codeid;
  std::string type;
  std::string dma;
  std::string algInfo;
  std::string icon;
  std::string name;
  std::string homelink;
  std::string subscribe;
  std::string recClickLogUrl_uploader;
};

constexpr auto fields(const oa_headline_list_uploader*) {
  using namespace qx::utils;
  using R = oa_headline_list_uploader;
  return std::make_tuple(field("id", &R::id), field("codeid", &R::codeid), field("type", &R::type),
                         field("dma", &R::dma), field("algInfo", &R::algInfo), field("icon", &R::icon),
                         field("name", &R::name), field("homelink", &R::homelink), field("subscribe", &R::subscribe),
                         field("recClickLogUrl_uploader", &R::recClickLogUrl_uploader));
}

// One feed entry.
struct oa_headline_list_item3 {
  int offset = 0;
  int type = 0;
  std::string id;
  std::string codeId;
  int dct = 0;
  int dma = 0;
  std::string algInfo;
  std::string title;
  int playAmount = 0;
  int commentCount = 0;
  int upCount = 0;
  int downCOunt = 0;     // from "downCOunt", spelled so by the server
  float totalTime = 0;   // whole seconds only
  std::string playLink;
  std::string picUrl;
  std::string recReason;
  std::string streamtypes;
  std::string idDrm;
  std::string recClickLogUrl;
  std::string recFeedbackLogUrl;
  std::vector<oa_headline_list_item1> fbReason;
  std::vector<oa_headline_list_item2> tags;
  oa_headline_list_uploader uploader;
  bool subscribe = false;
};

// Numbers are read from the start of their text (12.9 and "12px" give 12); "uploader" is read
// before "tags", and only when it has members.
constexpr auto fields(const oa_headline_list_item3*) {
  using namespace qx::utils;
  using R = oa_headline_list_item3;
  return std::make_tuple(
      field("offset", &R::offset, read_atoi), field("type", &R::type, read_atoi), field("id", &R::id),
      field("codeId", &R::codeId), field("dct", &R::dct, read_atoi), field("dma", &R::dma, read_atoi),
      field("algInfo", &R::algInfo), field("title", &R::title), field("playAmount", &R::playAmount, read_atoi),
      field("commentCount", &R::commentCount, read_atoi), field("upCount", &R::upCount, read_atoi),
      field("downCOunt", &R::downCOunt, read_atoi), field("totalTime", &R::totalTime, read_atoi_float),
      field("playLink", &R::playLink), field("picUrl", &R::picUrl), field("recReason", &R::recReason),
      field("streamtypes", &R::streamtypes), field("idDrm", &R::idDrm), field("recClickLogUrl", &R::recClickLogUrl),
      field("recFeedbackLogUrl", &R::recFeedbackLogUrl), list("fbReason", &R::fbReason),
      embedded("uploader", &R::uploader).when(When::has_size), list("tags", &R::tags),
      field("subscribe", &R::subscribe));
}

// The headline feed; each call appends its entries.
struct oa_headline_list {
  oa_result_header header;
  int e = 0;
  std::string ver;
  std::string ord;
  int totalNum = 0;
  int videoNum = 0;
  std::string req_id;
  std::string hasNoData;
  std::vector<oa_headline_list_item3> data;
};

constexpr auto fields(const oa_headline_list*) {
  using namespace qx::utils;
  using R = oa_headline_list;
  return std::make_tuple(field("e", &R::e, read_atoi), field("ver", &R::ver), field("ord", &R::ord),
                         field("totalNum", &R::totalNum, read_atoi), field("videoNum", &R::videoNum, read_atoi),
                         field("req_id", &R::req_id), field("hasNoData", &R::hasNoData),
                         list("data", &R::data).when(When::nonempty_array));
}

// What the headline feed asks for. Empty texts are not sent; the numbers always are.
struct oa_headline_list_param {
  std::string uid;
  int picSize = 0;
  std::string callback;
  int feedtype = 0;
  int max_offset = 0;
  int min_offset = 0;
  std::string appVer;
  std::string network;
};

// ---- View counts of a batch of videos ----

struct uploaded_qulity_list_item {
  std::string vid;
  std::string vv;
};

constexpr auto fields(const uploaded_qulity_list_item*) {
  using namespace qx::utils;
  using R = uploaded_qulity_list_item;
  return std::make_tuple(field("vid", &R::vid), field("vv", &R::vv));
}

// The header's code is the reply's own "code" (0 when it has none); the entries are read whatever
// it is.
struct uploaded_qulity_list {
  oa_result_header header;
  std::vector<uploaded_qulity_list_item> result;
};

constexpr auto fields(const uploaded_qulity_list*) {
  using namespace qx::utils;
  using R = uploaded_qulity_list;
  return std::make_tuple(code_envelope(), list("result", &R::result));
}
