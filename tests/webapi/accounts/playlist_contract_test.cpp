// Playlist, show-subscription, comment, captcha and interaction operations: their contract rows,
// and what their own requests and readings must get right.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/net/net_test_support.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string kOwnId = "3f9d0a6c7e21b4c8";
const std::string kClient = "client_id=" + kOwnId;
const std::string kOdd = kOddValue;
const std::string kEnc = kOddValueEncoded;

oa_playlists_update_param update_param(const std::string& category, const std::string& description) {
  oa_playlists_update_param param;
  param.client_id = kOdd + "i";
  param.access_token = kOdd;
  param.playlist_id = kOdd + "p";
  param.title = kOdd + "t";
  param.tags = kOdd + "g";
  param.category = category;
  param.description = description;
  return param;
}

oa_comments_create_param comment_param(const std::string& reply_id, const std::string& captcha_key,
                                       const std::string& captcha_text) {
  oa_comments_create_param param;
  param.client_id = "other";
  param.access_token = kOdd;
  param.video_id = kOdd + "v";
  param.content = kOdd + "c";
  param.reply_id = reply_id;
  param.captcha_key = captcha_key;
  param.captcha_text = captcha_text;
  return param;
}

// A change's row: one text read from one key, -3 for an object there.
template <class Record>
Row::Builder change_row(const char* name, std::function<void(PalvoOpenApi&, Record*, OpenApiCallback)> call,
                        const char* key, std::string Record::*member) {
  const std::string good = std::string(R"({")") + key + R"(":"made 1"})";
  const std::string bad = std::string(R"({")") + key + R"(":{"x":1}})";
  Row::Builder row = Row::of<Record>(name, std::move(call));
  row.good(good, [member](const Record& r) { EXPECT_EQ(r.*member, "made 1"); }).bad(bad, ReadFailure::drop_cached);
  return row;
}

const char kCommentsReply[] = R"({"total":2,"page":"1","count":"20","video_id":"v9","comments":[
    {"id":"c1","content":"hi","published":"2024","user":{"id":"u1","name":"Ann","link":"l1"},
     "source":{"name":"web","link":"l2"}},
    {"id":"c2","user":null}]})";

void check_comments(const oa_comments_by_video& r) {
  EXPECT_EQ(r.total, "2");
  EXPECT_EQ(r.video_id, "v9");
  ASSERT_EQ(r.comments.size(), 2u);
  EXPECT_EQ(r.comments[0].content, "hi");
  EXPECT_EQ(r.comments[0].user.name, "Ann");
  EXPECT_EQ(r.comments[0].source.link, "l2");
  EXPECT_EQ(r.comments[1].user.id, "");
  EXPECT_EQ(r.comments[1].source.name, "");
}

const Row kRows[] = {
    // ---- Playlists ----
    Row::of<oa_playlists_by_me>("playlists_by_me",
                                [](PalvoOpenApi& api, oa_playlists_by_me* r, OpenApiCallback cb) {
                                  api.openapi_playlists_by_me(kOdd, r, cb, kOdd + "o", kOdd + "p", kOdd + "c");
                                })
        .get(kWebApiHost, "/v2/playlists/by_me.json?" + kClient + "&access_token=" + kEnc + "&orderby=" + kEnc +
                              "o&page=" + kEnc + "p&count=" + kEnc + "c")
        .good(
            R"({"total":3,"page":"1","count":"20","playlists":[{"id":"p1","name":"Mine","video_count":4},{"id":"p2"}]})",
            [](const oa_playlists_by_me& r) {
              EXPECT_EQ(r.total, "3");
              EXPECT_EQ(r.count, "20");
              ASSERT_EQ(r.playlists.size(), 2u);
              EXPECT_EQ(r.playlists[0].name, "Mine");
              EXPECT_EQ(r.playlists[0].video_count, "4");
              EXPECT_EQ(r.playlists[1].id, "p2");
            })
        .bad(R"({"total":"1","playlists":{"a":{"id":"p1"}}})", ReadFailure::drop_cached),
    Row::of<oa_playlists_show>("playlists_show",
                               [](PalvoOpenApi& api, oa_playlists_show* r, OpenApiCallback cb) {
                                 api.openapi_playlists_show(kOdd, r, cb, false);
                               })
        .get(kWebApiHost, "/v2/playlists/show.json?" + kClient + "&playlist_id=" + kEnc)
        .good(
            R"({"id":"p1","name":"Trips","tags":"a,b","description":"own","user":{"id":"u1","name":"Ann","link":"l"}})",
            [](const oa_playlists_show& r) {
              EXPECT_EQ(r.id, "p1");
              EXPECT_EQ(r.tags, "a,b");
              EXPECT_EQ(r.description, "own");
              EXPECT_EQ(r.user.id, "u1");
              EXPECT_EQ(r.user.link, "l");
            })
        .bad(R"({"id":"p1","user":"Ann"})", ReadFailure::drop_cached),
    Row::of<oa_playlists_videos>("playlists_videos",
                                 [](PalvoOpenApi& api, oa_playlists_videos* r, OpenApiCallback cb) {
                                   api.openapi_playlists_videos(kOdd, r, cb, kOdd + "p", kOdd + "c", false, true);
                                 })
        .get(kWebApiHost, "/v2/playlists/videos.json?" + kClient + "&playlist_id=" + kEnc + "&page=" + kEnc +
                              "p&count=" + kEnc + "c&cache=1")
        .good(R"({"total":1,"playlist_id":"p1","videos":[{"id":"v1","user":{"name":"Ann"},"operation_limit":["x"],
                  "streamtypes":["hd","sd"],"flvhd":"f","seq_no":3}]})",
              [](const oa_playlists_videos& r) {
                EXPECT_EQ(r.playlist_id, "p1");
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].user.name, "Ann");
                EXPECT_EQ(r.videos[0].operation_limit, std::vector<std::string>{"x"});
                EXPECT_EQ(r.videos[0].streamtypes, (std::vector<std::string>{"hd", "sd"}));
                EXPECT_EQ(r.videos[0].seq_no, "3");
              })
        .bad(R"({"total":1,"videos":[{"id":"v1","user":7}]})", ReadFailure::drop_cached),
    change_row<oa_playlists_create>(
        "playlists_create",
        [](PalvoOpenApi& api, oa_playlists_create* r, OpenApiCallback cb) {
          api.openapi_playlists_create(kOdd, kOdd + "t", kOdd + "g", r, cb, kOdd + "c", kOdd + "d");
        },
        "id", &oa_playlists_create::id)
        .get(kWebApiHost, "/v2/playlists/create.json?" + kClient + "&access_token=" + kEnc + "&title=" + kEnc +
                              "t&tags=" + kEnc + "g&category=" + kEnc + "c&description=" + kEnc + "d"),
    change_row<oa_playlists_create>(
        "playlists_create_without_category_and_description",
        [](PalvoOpenApi& api, oa_playlists_create* r, OpenApiCallback cb) {
          api.openapi_playlists_create(kOdd, kOdd + "t", kOdd + "g", r, cb, "", "");
        },
        "id", &oa_playlists_create::id)
        .get(kWebApiHost, "/v2/playlists/create.json?" + kClient + "&access_token=" + kEnc + "&title=" + kEnc +
                              "t&tags=" + kEnc + "g"),
    change_row<oa_playlists_update>(
        "playlists_update",
        [](PalvoOpenApi& api, oa_playlists_update* r, OpenApiCallback cb) {
          api.openapi_playlists_update(update_param(kOdd + "c", kOdd + "d"), r, cb);
        },
        "id", &oa_playlists_update::id)
        .get(kWebApiHost, "/v2/playlists/update.json?client_id=" + kEnc + "i&access_token=" + kEnc +
                              "&playlist_id=" + kEnc + "p&title=" + kEnc + "t&tags=" + kEnc + "g&description=" + kEnc +
                              "d&category=" + kEnc + "c"),
    change_row<oa_playlists_update>(
        "playlists_update_with_empty_category_and_description",
        [](PalvoOpenApi& api, oa_playlists_update* r, OpenApiCallback cb) {
          api.openapi_playlists_update(update_param("", ""), r, cb);
        },
        "id", &oa_playlists_update::id)
        .get(kWebApiHost, "/v2/playlists/update.json?client_id=" + kEnc + "i&access_token=" + kEnc +
                              "&playlist_id=" + kEnc + "p&title=" + kEnc + "t&tags=" + kEnc + "g&description="),
    change_row<oa_playlists_video_add>(
        "playlists_video_add",
        [](PalvoOpenApi& api, oa_playlists_video_add* r, OpenApiCallback cb) {
          api.openapi_playlists_video_add(kOdd, kOdd + "p", kOdd + "v", r, cb);
        },
        "id", &oa_playlists_video_add::id)
        .get(kWebApiHost, "/v2/playlists/video/add.json?" + kClient + "&access_token=" + kEnc + "&playlist_id=" + kEnc +
                              "p&video_ids=" + kEnc + "v"),
    change_row<oa_playlists_video_del>(
        "playlists_video_del",
        [](PalvoOpenApi& api, oa_playlists_video_del* r, OpenApiCallback cb) {
          api.openapi_playlists_video_del(kOdd, kOdd + "p", kOdd + "v", r, cb);
        },
        "id", &oa_playlists_video_del::id)
        .get(kWebApiHost, "/v2/playlists/video/del.json?" + kClient + "&access_token=" + kEnc + "&playlist_id=" + kEnc +
                              "p&video_ids=" + kEnc + "v"),
    change_row<oa_playlists_destroy>(
        "playlists_destroy",
        [](PalvoOpenApi& api, oa_playlists_destroy* r, OpenApiCallback cb) {
          api.openapi_playlists_destroy(kOdd, kOdd + "p", r, cb);
        },
        "id", &oa_playlists_destroy::id)
        .get(kWebApiHost,
             "/v2/playlists/destroy.json?" + kClient + "&access_token=" + kEnc + "&playlist_id=" + kEnc + "p"),
    change_row<oa_playlists_favorite_create>(
        "playlists_favorite_create",
        [](PalvoOpenApi& api, oa_playlists_favorite_create* r, OpenApiCallback cb) {
          api.openapi_playlists_favorite_create(kOdd + "p", r, cb, kOdd);
        },
        "id", &oa_playlists_favorite_create::id)
        .post(kWebApiHost, "/v2/playlists/favorite/create.json",
              kClient + "&access_token=" + kEnc + "&playlist_id=" + kEnc + "p"),
    change_row<oa_playlists_favorite_create>(
        "playlists_favorite_create_without_token",
        [](PalvoOpenApi& api, oa_playlists_favorite_create* r, OpenApiCallback cb) {
          api.openapi_playlists_favorite_create(kOdd + "p", r, cb, "");
        },
        "id", &oa_playlists_favorite_create::id)
        .post(kWebApiHost, "/v2/playlists/favorite/create.json", kClient + "&playlist_id=" + kEnc + "p"),

    // ---- Show subscriptions ----
    Row::of<oa_users_subscribe_get>("users_subscribe_get",
                                    [](PalvoOpenApi& api, oa_users_subscribe_get* r, OpenApiCallback cb) {
                                      api.openapi_users_subscribe_get(kOdd, r, cb, kOdd + "p", kOdd + "c");
                                    })
        .get(kWebApiHost, "/v2/users/subscribe/get.json?" + kClient + "&access_token=" + kEnc + "&page=" + kEnc +
                              "p&count=" + kEnc + "c")
        .good(
            R"({"total":2,"page":"9","shows":[{"id":"s1","streamtypes":["hd","sd"]},{"id":"s2","hasvideotype":["a"]}]})",
            [](const oa_users_subscribe_get& r) {
              EXPECT_EQ(r.total, "2");
              EXPECT_EQ(r.page, kOdd + "p");
              ASSERT_EQ(r.shows.size(), 2u);
              EXPECT_EQ(r.shows[0].streamtypes, (std::vector<std::string>{"hd", "sd"}));
              EXPECT_TRUE(r.shows[0].hasvideotype.empty());
              EXPECT_EQ(r.shows[1].hasvideotype, std::vector<std::string>{"a"});
            })
        .bad(R"({"total":"2","shows":{"a":{"id":"s1"}}})", ReadFailure::drop_cached),
    change_row<oa_users_subscribe_create>(
        "users_subscribe_create",
        [](PalvoOpenApi& api, oa_users_subscribe_create* r, OpenApiCallback cb) {
          api.openapi_users_subscribe_create(kOdd, kOdd + "s", r, cb);
        },
        "result", &oa_users_subscribe_create::result)
        .get(kWebApiHost,
             "/v2/users/subscribe/create.json?" + kClient + "&access_token=" + kEnc + "&show_id=" + kEnc + "s"),
    change_row<oa_users_subscribe_cancel>(
        "users_subscribe_cancel",
        [](PalvoOpenApi& api, oa_users_subscribe_cancel* r, OpenApiCallback cb) {
          api.openapi_users_subscribe_cancel(kOdd, kOdd + "s", r, cb);
        },
        "result", &oa_users_subscribe_cancel::result)
        .get(kWebApiHost,
             "/v2/users/subscribe/cancel.json?" + kClient + "&access_token=" + kEnc + "&show_id=" + kEnc + "s"),
    change_row<oa_users_subscribe_state>(
        "users_subscribe_state",
        [](PalvoOpenApi& api, oa_users_subscribe_state* r, OpenApiCallback cb) {
          api.openapi_users_subscribe_state(kOdd, kOdd + "t", kOdd + "i", r, cb);
        },
        "state", &oa_users_subscribe_state::state)
        .get(kWebApiHost, "/v2/users/subscribe/state.json?" + kClient + "&access_token=" + kEnc + "&type=" + kEnc +
                              "t&id=" + kEnc + "i"),

    // ---- Comments, captcha and interaction ----
    Row::of<oa_captcha_get>(
        "captcha_get", [](PalvoOpenApi& api, oa_captcha_get* r, OpenApiCallback cb) { api.openapi_captcha_get(r, cb); })
        .post(kWebApiHost, "/v2/captcha/get.json", kClient)
        .good(R"({"key":"k1","data":"aGk="})",
              [](const oa_captcha_get& r) {
                EXPECT_EQ(r.key, "k1");
                EXPECT_EQ(r.data, "aGk=");
              })
        .bad(R"({"key":["k1"]})", ReadFailure::drop_cached),
    change_row<oa_comments_create>(
        "comments_create",
        [](PalvoOpenApi& api, oa_comments_create* r, OpenApiCallback cb) {
          api.openapi_comments_create(comment_param(kOdd + "r", kOdd + "k", kOdd + "t"), r, cb);
        },
        "id", &oa_comments_create::id)
        .post(kWebApiHost, "/v2/comments/create.json",
              kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v&content=" + kEnc + "c&reply_id=" + kEnc +
                  "r&captcha_key=" + kEnc + "k&captcha_text=" + kEnc + "t"),
    change_row<oa_comments_create>(
        "comments_create_without_reply_or_captcha",
        [](PalvoOpenApi& api, oa_comments_create* r, OpenApiCallback cb) {
          api.openapi_comments_create(comment_param("", "", ""), r, cb);
        },
        "id", &oa_comments_create::id)
        .post(kWebApiHost, "/v2/comments/create.json",
              kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v&content=" + kEnc + "c"),
    change_row<oa_comments_create>(
        "comments_create_with_captcha_text_only",
        [](PalvoOpenApi& api, oa_comments_create* r, OpenApiCallback cb) {
          api.openapi_comments_create(comment_param("", "", kOdd + "t"), r, cb);
        },
        "id", &oa_comments_create::id)
        .post(kWebApiHost, "/v2/comments/create.json",
              kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v&content=" + kEnc + "c&captcha_text=" + kEnc +
                  "t"),
    Row::of<oa_comments_by_video>("comments_hot_by_video",
                                  [](PalvoOpenApi& api, oa_comments_by_video* r, OpenApiCallback cb) {
                                    api.openapi_comments_hot_by_video(kOdd, r, cb, kOdd + "p", kOdd + "c");
                                  })
        .get(kWebApiHost, "/v2/comments/hot/by_video.json?" + kClient + "&video_id=" + kEnc + "&page=" + kEnc +
                              "p&count=" + kEnc + "c")
        .good(kCommentsReply, [](const oa_comments_by_video& r) { check_comments(r); })
        .bad(R"({"total":2,"comments":[{"id":"c1","source":"web"}]})", ReadFailure::drop_cached),
    Row::of<oa_comments_by_video>("comments_by_video",
                                  [](PalvoOpenApi& api, oa_comments_by_video* r, OpenApiCallback cb) {
                                    api.openapi_comments_by_video(kOdd, r, cb, kOdd + "p", kOdd + "c");
                                  })
        .get(kWebApiHost,
             "/v2/comments/by_video.json?" + kClient + "&video_id=" + kEnc + "&page=" + kEnc + "p&count=" + kEnc + "c")
        .good(kCommentsReply, [](const oa_comments_by_video& r) { check_comments(r); })
        .bad(R"({"total":2,"comments":[{"id":"c1","user":"Ann"}]})", ReadFailure::drop_cached),
    change_row<oa_interact_domain_validate>(
        "interact_domain_validate",
        [](PalvoOpenApi& api, oa_interact_domain_validate* r, OpenApiCallback cb) {
          api.openapi_interact_domain_validate(kOdd, r, cb);
        },
        "result", &oa_interact_domain_validate::result)
        .get(kWebApiHost, "/v2/interact/domain/validate.json?" + kClient + "&url=" + kEnc),
    Row::of<oa_interact_giftinfo_get>("interact_giftinfo_get",
                                      [](PalvoOpenApi& api, oa_interact_giftinfo_get* r, OpenApiCallback cb) {
                                        api.openapi_interact_giftinfo_get(r, cb);
                                      })
        .get(kWebApiHost, "/v2/interact/giftInfo/get.json?" + kClient)
        .good(R"({"error_code":5,"total_cost":"12","results":[{"gift_id":"g1","cost":3}],"failure_list":["a","b"]})",
              [](const oa_interact_giftinfo_get& r) {
                EXPECT_EQ(r.error_code, "5");
                EXPECT_EQ(r.total_cost, "12");
                ASSERT_EQ(r.results.size(), 1u);
                EXPECT_EQ(r.results[0].cost, "3");
                EXPECT_EQ(r.failure_list, (std::vector<std::string>{"a", "b"}));
              })
        .bad(R"({"error_code":0,"results":[{"gift_id":["g1"]}]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(Playlists, OperationContract, ::testing::ValuesIn(kRows), RowName());

class PlaylistOperationsTest : public ::testing::Test {
 protected:
  PlaylistOperationsTest()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())}, {"ca_bundle", test_ca_file()}}) {}

  HttpTestServer server_{HttpTestServer::Scheme::https};
  ServicesFile services_;
  ShortRetryPause pause_;
  PalvoOpenApi api_{1, kPatientTimeout};
};

TEST_F(PlaylistOperationsTest, PlaylistVideosSendNoPageForExactlyMinusOneAndTheCacheFlagLast) {
  const std::string path = "/v2/playlists/videos.json";
  server_.on(path, Reply::json(R"({"total":"0"})"));
  const struct {
    const char* page;
    bool cache;
    std::string query;  // after the client id and the playlist
  } cases[] = {
      {"-1", false, "&count=20&cache=0"},
      {"-1", true, "&count=20&cache=1"},
      {"2", false, "&page=2&count=20&cache=0"},
      {"2", true, "&page=2&count=20&cache=1"},
      {"", false, "&page=&count=20&cache=0"},
      {"", true, "&page=&count=20&cache=1"},
      {"-1 ", false, "&page=-1%20&count=20&cache=0"},
      {"-1 ", true, "&page=-1%20&count=20&cache=1"},
  };
  for (const auto& c : cases) {
    const size_t before = server_.request_count();
    oa_playlists_videos videos;
    api_.openapi_playlists_videos("p1", &videos, nullptr, c.page, "20", false, c.cache);
    ASSERT_EQ(server_.request_count(), before + 1) << c.query;
    EXPECT_EQ(server_.requests().back().target, path + "?" + kClient + "&playlist_id=p1" + c.query);
    EXPECT_EQ(videos.header.code, 0);
  }
}

// The cache key is the whole target: the cache flag of the query and a left-out page give other
// keys, and only `use_cache` lets a stored reply answer.
TEST_F(PlaylistOperationsTest, AStoredReplyAnswersOnlyItsOwnTargetAndOnlyWhenAskedFor) {
  const std::string videos_path = "/v2/playlists/videos.json";
  const std::string show_path = "/v2/playlists/show.json";
  server_.on(videos_path, Reply::json(R"({"playlist_id":"live"})"));
  server_.on(show_path, Reply::json(R"({"id":"live"})"));
  const std::string stored_videos =
      server_.url(videos_path + "?" + kClient + "&playlist_id=p1&page=2&count=20&cache=1");
  const std::string stored_show = server_.url(show_path + "?" + kClient + "&playlist_id=p1");
  // Earlier processes may have stored replies under these targets of a port used again.
  for (const char* page : {"page=2&", ""})
    for (const char* cache : {"0", "1"})
      RemoveResponseCache(
          server_.url(videos_path + "?" + kClient + "&playlist_id=p1&" + page + "count=20&cache=" + cache));
  ASSERT_TRUE(WriteResponseCache(stored_videos, R"({"playlist_id":"stored"})"));

  const struct {
    const char* page;
    bool use_cache;
    bool cache;
    const char* expected;
  } cases[] = {
      {"2", true, true, "stored"},
      {"2", true, false, "live"},
      {"-1", true, true, "live"},
      {"2", false, true, "live"},
  };
  for (const auto& c : cases) {
    const size_t before = server_.request_count();
    oa_playlists_videos videos;
    api_.openapi_playlists_videos("p1", &videos, nullptr, c.page, "20", c.use_cache, c.cache);
    EXPECT_EQ(videos.playlist_id, c.expected) << c.page << " " << c.use_cache << " " << c.cache;
    EXPECT_EQ(server_.request_count() - before, std::string(c.expected) == "live" ? 1u : 0u);
  }

  ASSERT_TRUE(WriteResponseCache(stored_show, R"({"id":"stored"})"));
  for (const bool use_cache : {true, false}) {
    oa_playlists_show show;
    api_.openapi_playlists_show("p1", &show, nullptr, use_cache);
    EXPECT_EQ(show.id, use_cache ? "stored" : "live");
  }
}

TEST_F(PlaylistOperationsTest, AnExistingSubscriptionCountsAsMade) {
  const std::string path = "/v2/users/subscribe/create.json";
  const struct {
    const char* reply;
    int code;
    const char* description;
    const char* result;
  } cases[] = {
      {R"({"error":{"code":400,"type":"Fav","description":"the favorite object has exists."},"result":"done"})", 0,
       "the favorite object has exists.", "done"},
      {R"({"error":{"code":400,"type":"Fav","description":"favorite object has exists"}})", 0,
       "favorite object has exists", ""},
      {R"({"error":{"code":400,"type":"Fav","description":"favorite object has gone"},"result":"done"})", 400,
       "favorite object has gone", "old"},
  };
  for (const auto& c : cases) {
    server_.on(path, Reply::json(c.reply));
    oa_users_subscribe_create made;
    made.result = "old";
    std::vector<int> codes;
    api_.openapi_users_subscribe_create("t", "s1", &made, [&](boost::any value) {
      codes.push_back(boost::any_cast<oa_users_subscribe_create>(value).header.code);
    });
    EXPECT_EQ(made.header.code, c.code) << c.reply;
    EXPECT_EQ(made.header.type, "Fav") << c.reply;
    EXPECT_EQ(made.header.description, c.description) << c.reply;
    EXPECT_EQ(made.result, c.result) << c.reply;
    EXPECT_EQ(codes, std::vector<int>{c.code}) << c.reply;
  }
}

TEST_F(PlaylistOperationsTest, TheSubscribedShowsKeepThePageAskedFor) {
  const std::string path = "/v2/users/subscribe/get.json";
  const int kTransferFailed = 1 << 20;  // the transfer's own code, whichever it is
  const struct {
    Reply reply;
    int code;
    const char* total;
    const char* page;  // the record held "old" before
  } cases[] = {
      {Reply::json(R"({"total":"5","page":"7","shows":[]})"), 0, "5", "3"},
      {Reply::json(R"({"total":"5"})"), 0, "5", "3"},
      {Reply::json(R"({"total":"5","page":"7","shows":{"a":{"id":"s"}}})"), -3, "5", "3"},
      {Reply::json(R"({"total":[5],"page":"7"})"), -3, "old", "old"},
      {Reply::json("no json"), -1, "old", "old"},
      {Reply::reset_connection(), kTransferFailed, "old", "old"},
  };
  for (const auto& c : cases) {
    server_.on(path, c.reply);
    oa_users_subscribe_get shows;
    shows.total = "old";
    shows.page = "old";
    api_.openapi_users_subscribe_get("t", &shows, nullptr, "3", "20");
    if (c.code == kTransferFailed) {
      EXPECT_NE(shows.header.code, 0);
      EXPECT_EQ(shows.header.type, "CURL");
    } else {
      EXPECT_EQ(shows.header.code, c.code) << c.reply.body;
    }
    EXPECT_EQ(shows.total, c.total) << c.reply.body;
    EXPECT_EQ(shows.page, c.page) << c.reply.body;
  }
}

// Free text reaches the server as the one value the user typed, whatever characters it holds.
TEST_F(PlaylistOperationsTest, FreeTextCannotAddOrChangeAParameter) {
  const std::string text = "a&access_token=evil#b+c %41 \xC3\xA9";
  server_.on("/v2/comments/create.json", Reply::json(R"({"id":"c1"})"));
  server_.on("/v2/interact/domain/validate.json", Reply::json(R"({"result":"1"})"));
  server_.on("/v2/playlists/create.json", Reply::json(R"({"id":"p1"})"));
  server_.on("/v2/playlists/update.json", Reply::json(R"({"id":"p1"})"));
  oa_comments_create_param comment = comment_param("", "", "");
  comment.access_token = "tok";
  comment.video_id = "v1";
  comment.content = text;
  oa_playlists_update_param update;
  update.client_id = "cid";
  update.access_token = "tok";
  update.playlist_id = "p1";
  update.title = text + "t";
  update.tags = text + "g";
  update.description = text + "d";
  const struct {
    const char* label;
    std::function<void()> call;
    Pairs sent;
  } cases[] = {
      {"comment",
       [&] {
         oa_comments_create r;
         api_.openapi_comments_create(comment, &r, nullptr);
       },
       {{"client_id", kOwnId}, {"access_token", "tok"}, {"video_id", "v1"}, {"content", text}}},
      {"url to validate",
       [&] {
         oa_interact_domain_validate r;
         api_.openapi_interact_domain_validate(text, &r, nullptr);
       },
       {{"client_id", kOwnId}, {"url", text}}},
      {"new playlist",
       [&] {
         oa_playlists_create r;
         api_.openapi_playlists_create("tok", text + "t", text + "g", &r, nullptr, text + "c", text + "d");
       },
       {{"client_id", kOwnId},
        {"access_token", "tok"},
        {"title", text + "t"},
        {"tags", text + "g"},
        {"category", text + "c"},
        {"description", text + "d"}}},
      {"playlist update",
       [&] {
         oa_playlists_update r;
         api_.openapi_playlists_update(update, &r, nullptr);
       },
       {{"client_id", "cid"},
        {"access_token", "tok"},
        {"playlist_id", "p1"},
        {"title", text + "t"},
        {"tags", text + "g"},
        {"description", text + "d"}}},
  };
  for (const auto& c : cases) {
    const size_t before = server_.request_count();
    c.call();
    ASSERT_EQ(server_.request_count(), before + 1) << c.label;
    const RecordedRequest request = server_.requests().back();
    EXPECT_EQ(decode_pairs(request.method == "POST" ? request.body : request.query), c.sent) << c.label;
  }
}

TEST_F(PlaylistOperationsTest, TheGiftRepliesErrorCodeIsOnlyAMember) {
  const struct {
    const char* reply;
    const char* error_code;
    std::vector<std::string> failures;
  } cases[] = {
      {R"({"error_code":5,"failure_list":["a","b"]})", "5", {"a", "b"}},
      {R"({"error_code":"no gifts","results":[]})", "no gifts", {}},
      {R"({"total_cost":"0"})", "", {}},
  };
  for (const auto& c : cases) {
    server_.on("/v2/interact/giftInfo/get.json", Reply::json(c.reply));
    oa_interact_giftinfo_get gifts;
    api_.openapi_interact_giftinfo_get(&gifts, nullptr);
    EXPECT_EQ(gifts.header.code, 0) << c.reply;
    EXPECT_EQ(gifts.error_code, c.error_code) << c.reply;
    EXPECT_EQ(gifts.failure_list, c.failures) << c.reply;
  }
}

// An owner is read whatever its key holds: nothing there gives empty texts, a value that is no
// object fails the reading; a list that is an object fails before its first element.
TEST_F(PlaylistOperationsTest, OwnersAndListsOfTheWrongKindFailTheReading) {
  const struct {
    const char* reply;
    int code;
    const char* owner;
  } shows[] = {
      {R"({"id":"p1","user":{"id":"u1","name":"Ann"}})", 0, "Ann"},
      {R"({"id":"p1"})", 0, ""},
      {R"({"id":"p1","user":null})", 0, ""},
      {R"({"id":"p1","user":"Ann"})", -3, "old"},
      {R"({"id":"p1","user":3})", -3, "old"},
  };
  for (const auto& c : shows) {
    server_.on("/v2/playlists/show.json", Reply::json(c.reply));
    oa_playlists_show show;
    show.user.name = "old";
    api_.openapi_playlists_show("p1", &show, nullptr, false);
    EXPECT_EQ(show.header.code, c.code) << c.reply;
    EXPECT_EQ(show.id, "p1") << c.reply;
    EXPECT_EQ(show.user.name, c.owner) << c.reply;
  }

  server_.on("/v2/playlists/by_me.json", Reply::json(R"({"total":"1","playlists":{"a":{"id":"p1"}}})"));
  oa_playlists_by_me mine;
  api_.openapi_playlists_by_me("t", &mine, nullptr, "", "1", "20");
  EXPECT_EQ(mine.header.code, -3);
  EXPECT_EQ(mine.total, "1");
  EXPECT_TRUE(mine.playlists.empty());
}

// Replies whose every text key holds its own name: each member holds its key's value, so a
// misspelt, swapped or missed key shows.
TEST_F(PlaylistOperationsTest, EveryKeyLandsInItsMember) {
  const KeyedTexts<oa_playlists_by_me_item> summary = {
      {"id", &oa_playlists_by_me_item::id},
      {"name", &oa_playlists_by_me_item::name},
      {"link", &oa_playlists_by_me_item::link},
      {"play_link", &oa_playlists_by_me_item::play_link},
      {"thumbnail", &oa_playlists_by_me_item::thumbnail},
      {"video_count", &oa_playlists_by_me_item::video_count},
      {"view_count", &oa_playlists_by_me_item::view_count},
      {"duration", &oa_playlists_by_me_item::duration},
      {"published", &oa_playlists_by_me_item::published},
  };
  server_.on("/v2/playlists/by_me.json", Reply::json(R"({"total":"total","page":"page","count":"count","playlists":[)" +
                                                     own_name_object(summary) + "]}"));
  oa_playlists_by_me mine;
  api_.openapi_playlists_by_me("t", &mine, nullptr, "", "1", "20");
  ASSERT_EQ(mine.header.code, 0);
  EXPECT_EQ(mine.total, "total");
  EXPECT_EQ(mine.page, "page");
  EXPECT_EQ(mine.count, "count");
  ASSERT_EQ(mine.playlists.size(), 1u);
  expect_own_names(mine.playlists[0], summary);

  const KeyedTexts<oa_playlists_show> playlist = {
      {"id", &oa_playlists_show::id},
      {"name", &oa_playlists_show::name},
      {"link", &oa_playlists_show::link},
      {"play_link", &oa_playlists_show::play_link},
      {"thumbnail", &oa_playlists_show::thumbnail},
      {"video_count", &oa_playlists_show::video_count},
      {"view_count", &oa_playlists_show::view_count},
      {"duration", &oa_playlists_show::duration},
      {"published", &oa_playlists_show::published},
      {"description", &oa_playlists_show::description},
      {"category", &oa_playlists_show::category},
      {"tags", &oa_playlists_show::tags},
  };
  server_.on("/v2/playlists/show.json",
             Reply::json(own_name_object(playlist, R"("user":{"id":"uid","name":"uname","link":"ulink"})")));
  oa_playlists_show show;
  api_.openapi_playlists_show("p1", &show, nullptr, false);
  ASSERT_EQ(show.header.code, 0);
  EXPECT_EQ(show.header.description, "") << "the playlist's description is its own";
  expect_own_names(show, playlist);
  EXPECT_EQ(show.user.id, "uid");
  EXPECT_EQ(show.user.name, "uname");
  EXPECT_EQ(show.user.link, "ulink");

  const KeyedTexts<oa_playlists_videos_item> video = {
      {"id", &oa_playlists_videos_item::id},
      {"title", &oa_playlists_videos_item::title},
      {"link", &oa_playlists_videos_item::link},
      {"thumbnail", &oa_playlists_videos_item::thumbnail},
      {"duration", &oa_playlists_videos_item::duration},
      {"category", &oa_playlists_videos_item::category},
      {"state", &oa_playlists_videos_item::state},
      {"view_count", &oa_playlists_videos_item::view_count},
      {"favorite_count", &oa_playlists_videos_item::favorite_count},
      {"comment_count", &oa_playlists_videos_item::comment_count},
      {"up_count", &oa_playlists_videos_item::up_count},
      {"down_count", &oa_playlists_videos_item::down_count},
      {"published", &oa_playlists_videos_item::published},
      {"flvhd", &oa_playlists_videos_item::flvhd},
      {"seq_no", &oa_playlists_videos_item::seq_no},
  };
  server_.on(
      "/v2/playlists/videos.json",
      Reply::json(R"({"total":"total","page":"page","count":"count","playlist_id":"playlist_id","videos":[)" +
                  own_name_object(video, R"("user":{"link":"ulink"},"operation_limit":["operation_limit"])") + "]}"));
  oa_playlists_videos videos;
  api_.openapi_playlists_videos("p1", &videos, nullptr, "1", "20", false, false);
  ASSERT_EQ(videos.header.code, 0);
  EXPECT_EQ(videos.total, "total");
  EXPECT_EQ(videos.page, "page");
  EXPECT_EQ(videos.count, "count");
  EXPECT_EQ(videos.playlist_id, "playlist_id");
  ASSERT_EQ(videos.videos.size(), 1u);
  expect_own_names(videos.videos[0], video);
  EXPECT_EQ(videos.videos[0].user.link, "ulink");
  EXPECT_EQ(videos.videos[0].operation_limit, std::vector<std::string>{"operation_limit"});

  const KeyedTexts<oa_users_subscribe_get_item> show_item = {
      {"id", &oa_users_subscribe_get_item::id},
      {"name", &oa_users_subscribe_get_item::name},
      {"link", &oa_users_subscribe_get_item::link},
      {"play_link", &oa_users_subscribe_get_item::play_link},
      {"poster", &oa_users_subscribe_get_item::poster},
      {"thumbnail", &oa_users_subscribe_get_item::thumbnail},
      {"episode_count", &oa_users_subscribe_get_item::episode_count},
      {"episode_updated", &oa_users_subscribe_get_item::episode_updated},
      {"view_count", &oa_users_subscribe_get_item::view_count},
      {"score", &oa_users_subscribe_get_item::score},
      {"paid", &oa_users_subscribe_get_item::paid},
      {"released", &oa_users_subscribe_get_item::released},
      {"published", &oa_users_subscribe_get_item::published},
      {"category", &oa_users_subscribe_get_item::category},
      {"completed", &oa_users_subscribe_get_item::completed},
      {"comment_count", &oa_users_subscribe_get_item::comment_count},
      {"favorite_count", &oa_users_subscribe_get_item::favorite_count},
      {"lastupdate", &oa_users_subscribe_get_item::lastupdate},
  };
  server_.on(
      "/v2/users/subscribe/get.json",
      Reply::json(R"({"total":"total","shows":[)" +
                  own_name_object(show_item, R"("streamtypes":["streamtypes"],"hasvideotype":["hasvideotype"])") +
                  "]}"));
  oa_users_subscribe_get subscribed;
  api_.openapi_users_subscribe_get("t", &subscribed, nullptr, "1", "20");
  ASSERT_EQ(subscribed.header.code, 0);
  EXPECT_EQ(subscribed.total, "total");
  ASSERT_EQ(subscribed.shows.size(), 1u);
  expect_own_names(subscribed.shows[0], show_item);
  EXPECT_EQ(subscribed.shows[0].streamtypes, std::vector<std::string>{"streamtypes"});
  EXPECT_EQ(subscribed.shows[0].hasvideotype, std::vector<std::string>{"hasvideotype"});

  const KeyedTexts<oa_interact_giftinfo_get_item> gift = {
      {"gift_id", &oa_interact_giftinfo_get_item::gift_id},
      {"name", &oa_interact_giftinfo_get_item::name},
      {"description", &oa_interact_giftinfo_get_item::description},
      {"cost", &oa_interact_giftinfo_get_item::cost},
      {"cost_type", &oa_interact_giftinfo_get_item::cost_type},
      {"popularity", &oa_interact_giftinfo_get_item::popularity},
      {"order_no", &oa_interact_giftinfo_get_item::order_no},
      {"icon_small", &oa_interact_giftinfo_get_item::icon_small},
      {"icon_middle", &oa_interact_giftinfo_get_item::icon_middle},
      {"icon_big", &oa_interact_giftinfo_get_item::icon_big},
      {"status", &oa_interact_giftinfo_get_item::status},
      {"platform", &oa_interact_giftinfo_get_item::platform},
  };
  server_.on("/v2/interact/giftInfo/get.json",
             Reply::json(R"({"error_code":"error_code","total_cost":"total_cost","results":[)" + own_name_object(gift) +
                         "]}"));
  oa_interact_giftinfo_get gifts;
  api_.openapi_interact_giftinfo_get(&gifts, nullptr);
  ASSERT_EQ(gifts.header.code, 0);
  EXPECT_EQ(gifts.error_code, "error_code");
  EXPECT_EQ(gifts.total_cost, "total_cost");
  ASSERT_EQ(gifts.results.size(), 1u);
  expect_own_names(gifts.results[0], gift);

  server_.on("/v2/comments/by_video.json",
             Reply::json(R"({"total":"total","page":"page","count":"count","video_id":"video_id","comments":[
                 {"id":"id","content":"content","published":"published","user":{"id":"uid","name":"uname","link":"ulink"},
                  "source":{"name":"sname","link":"slink"}}]})"));
  oa_comments_by_video comments;
  api_.openapi_comments_by_video("v1", &comments, nullptr, "1", "20");
  ASSERT_EQ(comments.header.code, 0);
  EXPECT_EQ(comments.total, "total");
  EXPECT_EQ(comments.page, "page");
  EXPECT_EQ(comments.count, "count");
  EXPECT_EQ(comments.video_id, "video_id");
  ASSERT_EQ(comments.comments.size(), 1u);
  const oa_comments_by_video_item& comment = comments.comments[0];
  EXPECT_EQ(comment.id, "id");
  EXPECT_EQ(comment.content, "content");
  EXPECT_EQ(comment.published, "published");
  EXPECT_EQ(comment.user.id, "uid");
  EXPECT_EQ(comment.user.name, "uname");
  EXPECT_EQ(comment.user.link, "ulink");
  EXPECT_EQ(comment.source.name, "sname");
  EXPECT_EQ(comment.source.link, "slink");

  // "video_id" is read before "count": a bad video id leaves the count as it was.
  server_.on("/v2/comments/by_video.json", Reply::json(R"({"total":"t2","page":"p2","video_id":[1],"count":"c2"})"));
  api_.openapi_comments_by_video("v1", &comments, nullptr, "1", "20");
  EXPECT_EQ(comments.header.code, -3);
  EXPECT_EQ(comments.page, "p2");
  EXPECT_EQ(comments.count, "count");
}

}  // namespace
}  // namespace palvo::test
