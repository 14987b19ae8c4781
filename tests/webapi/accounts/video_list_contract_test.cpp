// Video lists: their contract rows, the paging position, the category envelope and the guards on
// a video's user.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

const std::string kByMePath = "/v2/videos/by_me.json";
const std::string kByCategoryPath = "/v2/videos/by_category.json";
const std::string kDvdPath = "/v2/videos/dvd.json";

const std::string kByMeTarget =
    kByMePath + "?" + kClient + "&access_token=" + kEnc + "&state=" + kEnc + "s&orderby=" + kEnc + "o&page=2&count=20";

oa_videos_by_category_param category_request(const std::string& category, const std::string& genre) {
  oa_videos_by_category_param param;
  param.category = category;
  param.genre = genre;
  return param;
}

oa_videos_dvd_param dvd_request(const std::string& client_id, const std::string& category,
                                const std::string& mv_singer) {
  oa_videos_dvd_param param;
  param.client_id = client_id;
  param.category = category;
  param.orderby = kOdd + "o";
  param.page = "1";
  param.count = "";
  param.mv_singer = mv_singer;
  return param;
}

const Row kRows[] = {
    Row::of<oa_videos_by_me>("videos_by_me",
                             [](PalvoOpenApi& api, oa_videos_by_me* r, OpenApiCallback cb) {
                               api.openapi_videos_by_me(kOdd, r, "", cb, kOdd + "o", kOdd + "s", 2, 20);
                             })
        .get(kWebApiHost, kByMeTarget)
        .good(R"({"total":"3","count":20,"page":2,"last_item":"{\"sort_value\":\"s1\",\"id\":9}",
                  "videos":[{"id":"v1","public_type":"all","operation_limit":["down"]}]})",
              [](const oa_videos_by_me& r) {
                EXPECT_EQ(r.total, "3");
                EXPECT_EQ(r.count, "20");
                EXPECT_EQ(r.page, "2");
                EXPECT_EQ(r.sort_value, "s1");
                EXPECT_EQ(r.id, "9");
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].public_type, "all");
                EXPECT_EQ(r.videos[0].operation_limit, std::vector<std::string>{"down"});
              })
        .bad(R"({"total":"3","last_item":{"id":"9"}})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_me>("videos_by_me_after_an_item",
                             [](PalvoOpenApi& api, oa_videos_by_me* r, OpenApiCallback cb) {
                               api.openapi_videos_by_me(kOdd, r, kOdd + "l", cb, kOdd + "o", kOdd + "s", 2, 20);
                             })
        .get(kWebApiHost, kByMeTarget + "&last_item=" + kEnc + "l")
        .good(R"({"total":"0"})", [](const oa_videos_by_me& r) { EXPECT_EQ(r.total, "0"); })
        .bad(R"({"videos":{"v":{"id":"1"}}})", ReadFailure::drop_cached),
    Row::of<oa_videos_favorite_by_me>("videos_favorite_by_me",
                                      [](PalvoOpenApi& api, oa_videos_favorite_by_me* r, OpenApiCallback cb) {
                                        api.openapi_videos_favorite_by_me(kOdd, r, cb, "", "");
                                      })
        .get(kWebApiHost, "/v2/videos/favorite/by_me.json?" + kClient + "&access_token=" + kEnc + "&page=&count=")
        .good(R"({"total":1,"count":"20","page":"1","videos":[{"id":"v1","bigThumbnail":"b","playlist_id":"p1",
                  "user":{"id":"u1","name":"Ann","link":"l"},"streamtypes":["hd"]}]})",
              [](const oa_videos_favorite_by_me& r) {
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.count, "20");
                EXPECT_EQ(r.page, "1");
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].bigThumbnail, "b");
                EXPECT_EQ(r.videos[0].playlist_id, "p1");
                EXPECT_EQ(r.videos[0].user.id, "u1");
                EXPECT_EQ(r.videos[0].user.name, "Ann");
                EXPECT_EQ(r.videos[0].user.link, "l");
                EXPECT_EQ(r.videos[0].streamtypes, std::vector<std::string>{"hd"});
              })
        .bad(R"({"videos":[{"id":"v1","user":{"id":[1]}}]})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_category>("videos_by_category",
                                   [](PalvoOpenApi& api, oa_videos_by_category* r, OpenApiCallback cb) {
                                     api.openapi_videos_by_category(kOdd + "c", kOdd + "p", kOdd + "o", r, cb, "1",
                                                                    "20");
                                   })
        .get(kWebApiHost, kByCategoryPath + "?" + kClient + "&category=" + kEnc + "c&period=" + kEnc +
                              "p&orderby=" + kEnc + "o&page=1&count=20")
        .good(R"({"errno":0,"videos":[{"id":"v1","thumbnail_v2":"t2","public_type":"all","spare_text":"x"}]})",
              [](const oa_videos_by_category& r) {
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].thumbnail_v2, "t2");
                EXPECT_EQ(r.videos[0].public_type, "all");
                EXPECT_EQ(r.videos[0].spare_text, "") << "never filled";
              })
        .bad(R"({"errno":"0","videos":[{"id":"v1"}]})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_category>("videos_by_category_only_category",
                                   [](PalvoOpenApi& api, oa_videos_by_category* r, OpenApiCallback cb) {
                                     api.openapi_videos_by_category(kOdd, "", "", r, cb, "", "");
                                   })
        .get(kWebApiHost, kByCategoryPath + "?" + kClient + "&category=" + kEnc)
        .good(R"({"videos":[{"id":"v1"}]})", [](const oa_videos_by_category& r) { EXPECT_EQ(r.videos.size(), 1u); })
        .bad(R"({"videos":{"a":{"id":"v1"}}})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_category>("videos_by_category_request_only_genre",
                                   [](PalvoOpenApi& api, oa_videos_by_category* r, OpenApiCallback cb) {
                                     api.openapi_videos_by_category(category_request("", kOdd), r, cb);
                                   })
        .get(kWebApiHost, kByCategoryPath + "?" + kClient + "&genre=" + kEnc)
        .good(R"({"errno":0,"videos":[]})", [](const oa_videos_by_category& r) { EXPECT_TRUE(r.videos.empty()); })
        .bad(R"({"errno":[1]})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_category>("videos_by_category_request",
                                   [](PalvoOpenApi& api, oa_videos_by_category* r, OpenApiCallback cb) {
                                     oa_videos_by_category_param param{kOdd + "c", kOdd + "g", kOdd + "p",
                                                                       kOdd + "o", "1", "20"};
                                     api.openapi_videos_by_category(param, r, cb);
                                   })
        .get(kWebApiHost, kByCategoryPath + "?" + kClient + "&category=" + kEnc + "c&genre=" + kEnc +
                              "g&period=" + kEnc + "p&orderby=" + kEnc + "o&page=1&count=20")
        .good(R"({"videos":[{"id":"v1"},{"id":"v2"}]})",
              [](const oa_videos_by_category& r) { EXPECT_EQ(r.videos.size(), 2u); })
        .bad(R"({"videos":[{"id":{}}]})", ReadFailure::drop_cached),
    Row::of<oa_videos_dvd>("videos_dvd",
                           [](PalvoOpenApi& api, oa_videos_dvd* r, OpenApiCallback cb) {
                             api.openapi_videos_dvd(dvd_request("", "a b.c", kOdd + ".s"), r, cb);
                           })
        .get(kWebApiHost,
             kDvdPath + "?client_id=&category=a%20b%2Ec&orderby=" + kEnc + "o&page=1&count=&mv_singer=" + kEnc + "%2Es")
        .good(R"({"total":1,"category":"movie","videos":[{"id":"v1","thumbnail_v2":"t2",
                  "user":{"id":"u1","name":"Ann","link":"l"},"operation_limit":["x"]},{"id":"v2","user":null}]})",
              [](const oa_videos_dvd& r) {
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.category, "movie");
                ASSERT_EQ(r.videos.size(), 2u);
                EXPECT_EQ(r.videos[0].thumbnail_v2, "t2");
                EXPECT_EQ(r.videos[0].user.id, "u1");
                EXPECT_EQ(r.videos[0].user.name, "Ann");
                EXPECT_EQ(r.videos[0].user.link, "l");
                EXPECT_EQ(r.videos[0].operation_limit, std::vector<std::string>{"x"});
                EXPECT_EQ(r.videos[1].user.id, "");
              })
        .bad(R"({"total":1,"videos":[{"id":"v1","user":"u1"}]})", ReadFailure::drop_cached),
    Row::of<oa_videos_dvd>("videos_dvd_with_filters",
                           [](PalvoOpenApi& api, oa_videos_dvd* r, OpenApiCallback cb) {
                             oa_videos_dvd_param param = dvd_request(kOdd + "i", "\xC3\xA9t\xC3\xA9", "");
                             param.area = kOdd + "a";
                             param.tags = kOdd + "t";
                             param.count = "20";
                             api.openapi_videos_dvd(param, r, cb);
                           })
        .get(kWebApiHost, kDvdPath + "?client_id=" + kEnc + "i&category=%C3%A9t%C3%A9&orderby=" + kEnc +
                              "o&page=1&count=20&area=" + kEnc + "a&tags=" + kEnc + "t")
        .good(R"({"videos":[]})", [](const oa_videos_dvd& r) { EXPECT_TRUE(r.videos.empty()); })
        .bad(R"({"category":["a"]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(VideoLists, OperationContract, ::testing::ValuesIn(kRows), RowName());

using VideoListTest = AccountFixture;

// The paging position is the text of a JSON document: read as such, an empty text or one that is
// not JSON reads as nothing, while "last_item" itself must be a text.
TEST_F(VideoListTest, PagingPositionFromTheTextOfLastItem) {
  const struct {
    const char* reply;
    int code;
    const char* total;  // "old": never reached
    const char* sort_value;
    const char* id;
    size_t videos;
  } cases[] = {
      {R"({"total":"1","last_item":"{\"sort_value\":\"9\",\"id\":\"v9\"}","videos":[{"id":"v1"}]})", 0, "1", "9", "v9",
       1},
      {R"({"total":"1","last_item":"","videos":[{"id":"v1"}]})", 0, "1", "", "", 1},
      {R"({"total":"1","videos":[{"id":"v1"}]})", 0, "1", "", "", 1},
      {R"({"total":"1","last_item":"not json","videos":[{"id":"v1"}]})", 0, "1", "", "", 1},
      {R"({"total":"1","last_item":{"sort_value":"9","id":"v9"},"videos":[{"id":"v1"}]})", -3, "old", "old", "old", 0},
      {R"({"total":"1","last_item":"[\"9\"]","videos":[{"id":"v1"}]})", -3, "1", "old", "old", 0},
      {R"({"total":"1","last_item":"{\"sort_value\":\"9\",\"id\":[1]}","videos":[{"id":"v1"}]})", -3, "1", "9", "old",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kByMePath, c.reply);
    oa_videos_by_me list;
    list.total = "old";
    list.sort_value = "old";
    list.id = "old";
    int calls = 0;
    api_.openapi_videos_by_me(
        "t", &list, "", [&](boost::any) { ++calls; }, "", "", 1, 20);
    EXPECT_EQ(list.header.code, c.code);
    EXPECT_EQ(list.total, c.total);
    EXPECT_EQ(list.sort_value, c.sort_value);
    EXPECT_EQ(list.id, c.id);
    EXPECT_EQ(list.videos.size(), c.videos);
    EXPECT_EQ(stored(web_), c.code == 0) << "a reply that does not fit is dropped from the cache";
    EXPECT_EQ(calls, 1);
  }
}

// The category list's own envelope: "errno" (when there) is the code and "errmsg" the
// description; the videos are read only with code 0.
TEST_F(VideoListTest, CategoryEnvelope) {
  const struct {
    const char* reply;
    int code;
    const char* description;  // "D" is what the header held
    size_t videos;
    bool stored;
  } cases[] = {
      {R"({"errno":0,"errmsg":"","videos":[{"id":"v1"},{"id":"v2"}]})", 0, "", 2, true},
      {R"({"errno":120,"errmsg":"no such category","videos":[{"id":"v1"}]})", 120, "no such category", 0, true},
      {R"({"errno":"0","errmsg":"","videos":[{"id":"v1"}]})", -3, "D", 0, false},
      {R"({"videos":[{"id":"v1"}]})", 0, "D", 1, true},
      {R"({"errno":null,"videos":{}})", 0, "D", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kByCategoryPath, c.reply);
    oa_videos_by_category list;
    list.header = {5, "T", "D"};
    api_.openapi_videos_by_category("c", "", "", &list, nullptr, "", "");
    EXPECT_EQ(list.header.code, c.code);
    EXPECT_EQ(list.header.type, "T");
    EXPECT_EQ(list.header.description, c.description);
    EXPECT_EQ(list.videos.size(), c.videos);
    EXPECT_EQ(stored(web_), c.stored);
  }
}

// A user that is not an object: the favourite list passes over it, the dvd list fails on it.
TEST_F(VideoListTest, AUserGivenAsTextIsSkippedInFavouritesButFailsTheDvdList) {
  for (const char* user : {R"("u1")", "7", "[]", "{}"}) {
    SCOPED_TRACE(user);
    const std::string videos = std::string(R"({"videos":[{"id":"v1","user":)") + user + R"(,"playlist_id":"p"}]})";
    reply("/v2/videos/favorite/by_me.json", videos);
    oa_videos_favorite_by_me favourites;
    api_.openapi_videos_favorite_by_me("t", &favourites, nullptr, "1", "20");
    EXPECT_EQ(favourites.header.code, 0);
    ASSERT_EQ(favourites.videos.size(), 1u);
    EXPECT_EQ(favourites.videos[0].user.id, "");
    EXPECT_EQ(favourites.videos[0].playlist_id, "p");

    reply(kDvdPath, videos);
    oa_videos_dvd dvd;
    api_.openapi_videos_dvd(dvd_request("", "c", ""), &dvd, nullptr);
    const bool object = std::string(user) == "{}";
    EXPECT_EQ(dvd.header.code, object ? 0 : -3);
    EXPECT_EQ(dvd.videos.size(), object ? 1u : 0u);
  }
}

}  // namespace
}  // namespace palvo::test
