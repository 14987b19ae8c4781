// Recommendation lists and the identifier decoding: the show list's chain through the decoding,
// the decoding's own reading, the guarded members, the variants of each list, and the client
// secret kept out of traces and cache file names.

#include <dirent.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "net/response_cache.h"
#include "tests/support/test_env.h"
#include "tests/webapi/catalog/catalog_test_fixture.h"

namespace palvo::test {
namespace {

const char kDecodePath[] = "/v2/schemas/decode.json";
const char kShowListPath[] = "/show/packed/list.json";
const char kVideoListPath[] = "/video/packed/list.json";

oa_video_packed_list_param show_request(const std::string& sid) {
  oa_video_packed_list_param p;
  p.guid = "g";
  p.sid = sid;
  p.vid = "v";
  return p;
}

using RecommendationListTest = CatalogTest;

TEST_F(RecommendationListTest, TheShowListSendsTheFirstDecodedIdElseTheCallersAndCompletesOnce) {
  const struct {
    const char* name;
    Reply decoding;
    const char* sent_sid;
  } cases[] = {
      {"two ids", Reply::json(R"({"total":"2","ids":[{"id":"first"},{"id":"second"}]})"), "first"},
      {"ids of an object", Reply::json(R"({"ids":{"y":{"id":"later"},"x":{"id":"earlier"}}})"), "earlier"},
      {"no ids", Reply::json(R"({"total":"0","ids":[]})"), "caller.sid"},
      {"an error object", Reply::json(R"({"error":{"code":7,"type":"t","description":"d"}})"), "caller.sid"},
      {"not JSON", Reply::text(200, "<html>"), "caller.sid"},
      {"failed transfer", Reply::reset_connection(), "caller.sid"},
      {"second id unreadable", Reply::json(R"({"ids":[{"id":"first"},"second"]})"), "first"},
      {"first id unreadable", Reply::json(R"({"ids":["first",{"id":"second"}]})"), "caller.sid"},
  };
  recommend_.on(kShowListPath, Reply::json(R"({"data":[{"codeId":"c"}]})"));
  for (const auto& c : cases) {
    web_.on(kDecodePath, c.decoding);
    payloads_.clear();
    const size_t decodings = targets(web_, kDecodePath).size();
    oa_video_packed_list list;
    api_.openapi_show_packed_list(show_request("caller.sid"), &list, keep_payloads());
    ASSERT_GT(targets(web_, kDecodePath).size(), decodings) << c.name << ": the decoding comes first";
    EXPECT_EQ(targets(web_, kDecodePath).back(),
              std::string(kDecodePath) + "?client_id=3f9d0a6c7e21b4c8&client_secret=" +
                  test_key("webapi_client_secret") + "&type=show&ids=caller.sid")
        << c.name;
    EXPECT_EQ(targets(recommend_, kShowListPath).back(),
              std::string(kShowListPath) + "?guid=g&sid=" + c.sent_sid + "&apptype=&vid=v&site=&pg=&module=&pl=")
        << c.name;
    EXPECT_EQ(list.header.code, 0) << c.name;
    ASSERT_EQ(payloads_.size(), 1u) << c.name << ": one callback, none from the decoding";
    EXPECT_EQ(boost::any_cast<oa_video_packed_list>(payloads_[0]).data.size(), 1u) << c.name;
  }
}

TEST_F(RecommendationListTest, TheShowListDecodesNothingWithoutASidOrWithoutTheClientSecret) {
  recommend_.on(kShowListPath, Reply::json(R"({"data":[]})"));
  web_.on(kDecodePath, Reply::json(R"({"ids":[{"id":"decoded"}]})"));
  oa_video_packed_list list;
  api_.openapi_show_packed_list(show_request(""), &list, keep_payloads());
  write_services(false);
  api_.openapi_show_packed_list(show_request("caller"), &list, keep_payloads());
  EXPECT_EQ(web_.request_count(), 0u);
  const std::vector<std::string> expected = {
      std::string(kShowListPath) + "?guid=g&apptype=&vid=v&site=&pg=&module=&pl=",
      std::string(kShowListPath) + "?guid=g&sid=caller&apptype=&vid=v&site=&pg=&module=&pl="};
  EXPECT_EQ(targets(recommend_, kShowListPath), expected);
  EXPECT_EQ(list.header.code, 0);
  EXPECT_EQ(payloads_.size(), 2u);
}

TEST_F(RecommendationListTest, TheShowListKeepsOnlyEntriesWithACodeIdOrAPlayLinkTheVideoListKeepsAll) {
  const std::string reply = R"({"data":[{"id":"code","codeId":"c"},{"id":"link","playLink":"p"},
      {"id":"neither"},{"id":"empty","codeId":"","playLink":""},{"id":"guarded","codeId":[],"playLink":{}},
      {"id":"both","codeId":"c","playLink":"p"}]})";
  recommend_.on(kShowListPath, Reply::json(reply));
  recommend_.on(kVideoListPath, Reply::json(reply));
  const auto ids = [](const oa_video_packed_list& list) {
    std::vector<std::string> found;
    for (const auto& entry : list.data) found.push_back(entry.id);
    return found;
  };
  oa_video_packed_list shows;
  api_.openapi_show_packed_list(show_request(""), &shows, nullptr);
  EXPECT_EQ(shows.header.code, 0);
  EXPECT_EQ(ids(shows), (std::vector<std::string>{"code", "link", "both"}));
  oa_video_packed_list videos;
  api_.openapi_video_packed_list(show_request(""), &videos, nullptr);
  EXPECT_EQ(videos.header.code, 0);
  EXPECT_EQ(ids(videos), (std::vector<std::string>{"code", "link", "neither", "empty", "guarded", "both"}));
}

TEST_F(RecommendationListTest, TheDecodingWalksAnArrayOrTheMembersOfAnObjectByName) {
  const struct {
    const char* reply;
    std::vector<std::string> ids;
    int code;
  } cases[] = {
      {R"({"total":2,"ids":{"b":{"id":"2"},"a":{"id":"1"}}})", {"1", "2"}, 0},
      {R"({"total":2,"ids":{"abc":{"id":"3"},"ab":{"id":"2"},"B":{"id":"1"}}})", {"1", "2", "3"}, 0},
      {R"({"total":2,"ids":[{"id":"1"},null]})", {"1", ""}, 0},
      {R"({"total":2,"ids":"1,2"})", {}, 0},
      {R"({"total":2,"ids":{}})", {}, 0},
      {R"({"total":2,"ids":["1"]})", {}, -3},
      {R"({"total":2,"ids":[{"id":"1"},{"id_encode":{"x":1}}]})", {"1"}, -3},
      {R"({"total":2,"ids":{"a":{"id":"1"},"b":5}})", {"1"}, -3},
  };
  for (const auto& c : cases) {
    web_.on(kDecodePath, Reply::json(c.reply));
    oa_schemas_decode decoded;
    api_.openapi_schemas_decode("x", &decoded, "show");
    EXPECT_EQ(decoded.header.code, c.code) << c.reply;
    EXPECT_EQ(decoded.total, "2") << c.reply;
    std::vector<std::string> ids;
    for (const auto& item : decoded.ids) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids) << c.reply;
    const std::string url = web_.url(targets(web_, kDecodePath).back());
    EXPECT_EQ(ExistingCachePath(url, true).empty(), c.code == -3) << "an unreadable reply is not kept: " << c.reply;
  }
}

TEST_F(RecommendationListTest, TheDecodingWithoutTheClientSecretSendsNothing) {
  write_services(false);
  oa_schemas_decode decoded;
  api_.openapi_schemas_decode("x", &decoded, "show");
  EXPECT_EQ(web_.request_count(), 0u);
  EXPECT_EQ(decoded.header.code, -2);
  EXPECT_EQ(decoded.header.type, "Config");
  EXPECT_EQ(decoded.header.description, "MissingSetting");
}

TEST_F(RecommendationListTest, NoTraceLineOrCacheFileNameHoldsTheClientSecret) {
  web_.on(kDecodePath, Reply::json(R"({"ids":[{"id":"1"}]})"));
  recommend_.on(kShowListPath, Reply::json(R"({"data":[]})"));
  auto* log = qx::common::Log_Manager::instance();
  log->configure(qx::common::Log_Manager::DEBUGER, 0, 0xF);
  TraceCapture capture;
  oa_schemas_decode decoded;
  api_.openapi_schemas_decode("x", &decoded, "show");
  oa_video_packed_list list;
  api_.openapi_show_packed_list(show_request("s"), &list, nullptr);
  web_.on(kDecodePath, Reply::json("{}"));  // a failure traces too
  api_.openapi_schemas_decode("y", &decoded, "show");
  log->configure(0, 0, 0);
  ASSERT_EQ(targets(web_, kDecodePath).size(), 3u);
  const std::string& secret = test_key("webapi_client_secret");
  const std::string text = capture.text();
  EXPECT_NE(text.find("decode.json"), std::string::npos) << "the requests were traced";
  EXPECT_EQ(text.find(secret), std::string::npos) << text;

  // The good replies were stored, under names that do not hold the URL.
  EXPECT_FALSE(ExistingCachePath(web_.url(targets(web_, kDecodePath)[0]), true).empty());
  DIR* folder = ::opendir(ResponseCacheFolder().c_str());
  ASSERT_NE(folder, nullptr);
  size_t files = 0;
  for (dirent* entry = ::readdir(folder); entry != nullptr; entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++files;
    EXPECT_EQ(name.find(secret), std::string::npos) << name;
    EXPECT_EQ(name.find("decode"), std::string::npos) << name;
  }
  ::closedir(folder);
  EXPECT_GE(files, 1u);
}

TEST_F(RecommendationListTest, GuardedMembersSkipAnEmptyValueAndRefuseAFullOne) {
  const char* const guarded[] = {"codeId",       "userId",  "userName",  "totalTime",   "playAmount",
                                 "commentCount", "favoriteCount", "upCount", "downCount", "streamtypes",
                                 "onlineAmount", "clickLogUrl", "playLink", "liveHouse", "clickRecordType"};
  const char* const plain[] = {"mm", "type", "id", "dma", "dct", "algInfo", "title", "picUrl"};
  const struct {
    const char* path;
    std::function<void(oa_video_packed_list*)> call;
    bool reads_vpicurl;
  } lists[] = {
      {kVideoListPath, [this](oa_video_packed_list* r) { api_.openapi_video_packed_list(show_request(""), r, nullptr); },
       false},
      {kShowListPath, [this](oa_video_packed_list* r) { api_.openapi_show_packed_list(show_request(""), r, nullptr); },
       true},
  };
  const auto read = [](const auto& list, const std::string& key, const std::string& value, HttpTestServer& server) {
    // A play link keeps the entry in the show list; the key under test may replace it.
    server.on(list.path, Reply::json(R"({"data":[{"playLink":"p",")" + key + "\":" + value + "}]}"));
    oa_video_packed_list record;
    list.call(&record);
    return record;
  };
  for (const auto& list : lists) {
    for (const char* key : guarded) {
      for (const char* empty : {"[]", "{}", "null"}) {
        const oa_video_packed_list record = read(list, key, empty, recommend_);
        EXPECT_EQ(record.header.code, 0) << list.path << " " << key << " " << empty;
        // The show list drops an entry whose play link was emptied away.
        EXPECT_EQ(record.data.size(), std::string(key) == "playLink" && list.reads_vpicurl ? 0u : 1u)
            << list.path << " " << key;
      }
      EXPECT_EQ(read(list, key, "[\"x\"]", recommend_).header.code, -3) << list.path << " " << key;
      EXPECT_EQ(read(list, key, "{\"x\":1}", recommend_).header.code, -3) << list.path << " " << key;
    }
    for (const char* key : plain) EXPECT_EQ(read(list, key, "[]", recommend_).header.code, -3) << list.path << " " << key;
    EXPECT_EQ(read(list, "vPicUrl", "[]", recommend_).header.code, list.reads_vpicurl ? -3 : 0) << list.path;
  }
}

TEST_F(RecommendationListTest, EveryKeyOfAnEntryLandsInItsMember) {
  using P = oa_personal_packed_list_item2;
  const KeyedTexts<P> personal = {
      {"type", &P::type},         {"id", &P::id},
      {"dma", &P::dma},           {"dct", &P::dct},
      {"algInfo", &P::algInfo},   {"codeId", &P::codeId},
      {"title", &P::title},       {"playAmount", &P::playAmount},
      {"commentCount", &P::commentCount}, {"totalTime", &P::totalTime},
      {"playLink", &P::playLink}, {"picUrl", &P::picUrl},
      {"recClickLogUrl", &P::recClickLogUrl}, {"streamtypes", &P::streamtypes},
  };
  recommend_.on("/find/packed/list.json",
                Reply::json(R"({"data":[)" +
                            own_name_object(personal, R"("tags":[{"id":"id","name":"name","weight":"weight"}])") +
                            "]}"));
  oa_personal_packed_list found;
  api_.openapi_find_packed_list("", "", "", &found, nullptr, "", "");
  ASSERT_EQ(found.header.code, 0);
  ASSERT_EQ(found.data.size(), 1u);
  expect_own_names(found.data[0], personal);
  ASSERT_EQ(found.data[0].tags.size(), 1u);
  EXPECT_EQ(found.data[0].tags[0].id, "id");
  EXPECT_EQ(found.data[0].tags[0].name, "name");
  EXPECT_EQ(found.data[0].tags[0].weight, "weight");

  using M = oa_pmovie_packed_list_item;
  const KeyedTexts<M> film = {{"type", &M::type},       {"id", &M::id},       {"ver", &M::ver},
                              {"dma", &M::dma},         {"dct", &M::dct},     {"algInfo", &M::algInfo},
                              {"title", &M::title},     {"picUrl", &M::picUrl}, {"playLink", &M::playLink},
                              {"recClickLogUrl", &M::recClickLogUrl}};
  recommend_.on("/pmovie/packed/list.json", Reply::json(R"({"data":[)" + own_name_object(film) + "]}"));
  oa_pmovie_packed_list films;
  api_.openapi_pmovie_packed_list("", "", "", "", "", "", &films, nullptr, "");
  ASSERT_EQ(films.data.size(), 1u);
  expect_own_names(films.data[0], film);

  using V = oa_video_packed_list_item;
  const KeyedTexts<V> related = {
      {"mm", &V::mm},
      {"type", &V::type},
      {"id", &V::id},
      {"dma", &V::dma},
      {"dct", &V::dct},
      {"algInfo", &V::algInfo},
      {"title", &V::title},
      {"codeId", &V::codeId},
      {"userId", &V::userId},
      {"userName", &V::userName},
      {"picUrl", &V::picUrl},
      {"vPicUrl", &V::vPicUrl},
      {"totalTime", &V::totalTime},
      {"playAmount", &V::playAmount},
      {"commentCount", &V::commentCount},
      {"favoriteCount", &V::favoriteCount},
      {"upCount", &V::upCount},
      {"downCount", &V::downCount},
      {"streamtypes", &V::streamtypes},
      {"onlineAmount", &V::onlineAmount},
      {"clickLogUrl", &V::clickLogUrl},
      {"playLink", &V::playLink},
      {"liveHouse", &V::liveHouse},
      {"clickRecordType", &V::clickRecordType},
  };
  recommend_.on(kShowListPath,
                Reply::json(R"({"data":[)" + own_name_object(related, R"("spare1":"x","spare2":"x")") + "]}"));
  oa_video_packed_list shows;
  api_.openapi_show_packed_list(show_request(""), &shows, nullptr);
  ASSERT_EQ(shows.data.size(), 1u);
  expect_own_names(shows.data[0], related);
  EXPECT_EQ(shows.data[0].spare1, "");
  EXPECT_EQ(shows.data[0].spare2, "");
}

TEST_F(RecommendationListTest, ListKeysAreReadInOrderFilmsFirstByPn) {
  using M = oa_pmovie_packed_list;
  recommend_.on("/pmovie/packed/list.json", Reply::json("{}"));
  expect_reading_order<M>({{"pn", &M::pn},
                           {"e", &M::e},
                           {"ver", &M::ver},
                           {"ord", &M::ord},
                           {"totalNum", &M::totalNum},
                           {"req_id", &M::req_id}},
                          [this](const std::string& reply, M& record) {
                            recommend_.on("/pmovie/packed/list.json", Reply::json(reply));
                            api_.openapi_pmovie_packed_list("", "", "", "", "", "", &record, nullptr, "");
                          });
  using P = oa_personal_packed_list;
  expect_reading_order<P>({{"e", &P::e}, {"ver", &P::ver}, {"ord", &P::ord}, {"totalNum", &P::totalNum},
                           {"req_id", &P::req_id}},
                          [this](const std::string& reply, P& record) {
                            recommend_.on("/personal/packed/list.json", Reply::json(reply));
                            api_.openapi_personal_packed_list("", "", "", &record, nullptr, "", "");
                          });
}

}  // namespace
}  // namespace palvo::test
