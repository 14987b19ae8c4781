// Account, profile and level operations and a user's videos: their contract rows, and what their
// own readings and requests must get right.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_env.h"
#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kLevelHost;
using qx::utils::kWebApiHost;

const Row kRows[] = {
    Row::of<oa_users_myinfo>("users_myinfo",
                             [](PalvoOpenApi& api, oa_users_myinfo* r, OpenApiCallback cb) {
                               api.openapi_users_myinfo(kOdd, r, cb);
                             })
        .post(kWebApiHost, "/v2/users/myinfo.json", kClient + "&access_token=" + kEnc)
        .good(R"({"id":"u1","name":"Ann","description":"me","videos_count":12,"followers_count":-2,"is_vip":1,
                  "is_share":true,"is_verified":0,"vv_count":3.9,"regist_time":2020})",
              [](const oa_users_myinfo& r) {
                EXPECT_EQ(r.id, "u1");
                EXPECT_EQ(r.name, "Ann");
                EXPECT_EQ(r.description, "me");
                EXPECT_EQ(r.videos_count, 12);
                EXPECT_EQ(r.followers_count, -2);
                EXPECT_TRUE(r.is_vip);
                EXPECT_EQ(r.is_share, 1);
                EXPECT_EQ(r.is_verified, 0);
                EXPECT_EQ(r.vv_count, 3);
                EXPECT_EQ(r.regist_time, "2020");
              })
        .bad(R"({"id":"u1","videos_count":"12"})", ReadFailure::drop_cached),
    Row::of<oa_users_shorturl>("users_shorturl",
                               [](PalvoOpenApi& api, oa_users_shorturl* r, OpenApiCallback cb) {
                                 api.openapi_users_shorturl(kOdd + "u", r, cb, kOdd);
                               })
        .post(kWebApiHost, "/v2/users/shorturl.json", kClient + "&user_id=" + kEnc + "&url=" + kEnc + "u")
        .good(R"({"shortURL":"http://s.example/x"})",
              [](const oa_users_shorturl& r) { EXPECT_EQ(r.shortURL, "http://s.example/x"); })
        .bad(R"({"shortURL":["x"]})", ReadFailure::drop_cached),
    Row::of<oa_users_shorturl>("users_shorturl_without_user",
                               [](PalvoOpenApi& api, oa_users_shorturl* r, OpenApiCallback cb) {
                                 api.openapi_users_shorturl("http://x.example/?a=1&b=2#c", r, cb, "");
                               })
        .post(kWebApiHost, "/v2/users/shorturl.json", kClient + "&url=http%3A%2F%2Fx.example%2F%3Fa%3D1%26b%3D2%23c")
        .good(R"({"shortURL":7})", [](const oa_users_shorturl& r) { EXPECT_EQ(r.shortURL, "7"); })
        .bad(R"({"shortURL":{"a":1}})", ReadFailure::drop_cached),
    Row::of<oa_user_level_info>("user_level_info",
                                [](PalvoOpenApi& api, oa_user_level_info* r, OpenApiCallback cb) {
                                  api.openapi_user_level_info(kOdd, r, cb);
                                })
        .get(kLevelHost, "/api/grade/get_user_info?uid=" + kEnc)
        .good(R"({"errno":0,"errmsg":"","data":{"user_id":9,"grade":3,"score":120,"upgrade_score":200,
                  "today_score":5,"today_max_score":50,"is_vip":true,"is_lvip":0}})",
              [](const oa_user_level_info& r) {
                EXPECT_EQ(r.user_id, "9");
                EXPECT_EQ(r.grade, 3);
                EXPECT_EQ(r.score, 120);
                EXPECT_EQ(r.upgrade_score, 200);
                EXPECT_EQ(r.today_score, 5);
                EXPECT_EQ(r.today_max_score, 50);
                EXPECT_TRUE(r.is_vip);
                EXPECT_FALSE(r.is_lvip);
              })
        .bad(R"({"errno":0,"data":{"grade":"3"}})", ReadFailure::keep_cached),
    Row::of<oa_users_show>("users_show",
                           [](PalvoOpenApi& api, oa_users_show* r, OpenApiCallback cb) {
                             api.openapi_users_show(r, cb, kOdd, kOdd);
                           })
        .post(kWebApiHost, "/v2/users/show.json", kClient + "&user_id=" + kEnc + "&user_name=" + kEnc)
        .good(R"({"id":"u1","name":"Ann","videos_count":12,"is_vip":true,"vv_count":2.5})",
              [](const oa_users_show& r) {
                EXPECT_EQ(r.id, "u1");
                EXPECT_EQ(r.name, "Ann");
                EXPECT_EQ(r.videos_count, "12");
                EXPECT_EQ(r.is_vip, "true");
                EXPECT_EQ(r.vv_count, "2.5");
              })
        .bad(R"({"id":"u1","name":{"first":"A"}})", ReadFailure::drop_cached),
    Row::of<oa_users_show>("users_show_by_nobody",
                           [](PalvoOpenApi& api, oa_users_show* r, OpenApiCallback cb) {
                             api.openapi_users_show(r, cb, "", "");
                           })
        .post(kWebApiHost, "/v2/users/show.json", kClient)
        .good(R"({"id":"me"})", [](const oa_users_show& r) { EXPECT_EQ(r.id, "me"); })
        .bad(R"({"id":["me"]})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_user>("videos_by_user",
                               [](PalvoOpenApi& api, oa_videos_by_user* r, OpenApiCallback cb) {
                                 api.openapi_videos_by_user(r, cb, kOdd, kOdd, kOdd + "o", kOdd + "s", 2, -1);
                               })
        .get(kWebApiHost, "/v2/videos/by_user.json?" + kClient + "&user_id=" + kEnc + "&user_name=" + kEnc +
                              "&state=" + kEnc + "s&orderby=" + kEnc + "o&page=2&count=-1")
        .good(R"({"total":"1","count":20,"page":2,"videos":[{"id":"v1","streamtypes":["hd","sd"]}]})",
              [](const oa_videos_by_user& r) {
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.count, "20");
                EXPECT_EQ(r.page, "2");
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].id, "v1");
                EXPECT_EQ(r.videos[0].streamtypes, (std::vector<std::string>{"hd", "sd"}));
              })
        .bad(R"({"total":"1","videos":{"v":{"id":"v1"}}})", ReadFailure::drop_cached),
    Row::of<oa_videos_by_user>("videos_by_user_without_user",
                               [](PalvoOpenApi& api, oa_videos_by_user* r, OpenApiCallback cb) {
                                 api.openapi_videos_by_user(r, cb, "", "", "", "", 0, 20);
                               })
        .get(kWebApiHost, "/v2/videos/by_user.json?" + kClient + "&state=&orderby=&page=0&count=20")
        .good(R"({"videos":[]})", [](const oa_videos_by_user& r) { EXPECT_TRUE(r.videos.empty()); })
        .bad(R"({"page":[2]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(Accounts, OperationContract, ::testing::ValuesIn(kRows), RowName());

class AccountOperationsTest : public ::testing::Test {
 protected:
  AccountOperationsTest()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())}, {"ca_bundle", test_ca_file()}}) {}

  HttpTestServer server_{HttpTestServer::Scheme::https};
  ServicesFile services_;
  PalvoOpenApi api_{1, 60};
};

TEST_F(AccountOperationsTest, AUserNameCannotAddAParameter) {
  server_.on("/v2/users/show.json", Reply::json(R"({"id":"1"})"));
  oa_users_show user;
  api_.openapi_users_show(&user, nullptr, "", "x&client_id=evil");
  ASSERT_EQ(server_.request_count(), 1u);
  const auto pairs = decode_pairs(server_.requests()[0].body);
  const std::vector<std::pair<std::string, std::string>> expected = {{"client_id", "3f9d0a6c7e21b4c8"},
                                                                     {"user_name", "x&client_id=evil"}};
  EXPECT_EQ(pairs, expected);
}

// A reply whose every text key holds its own name: each member read holds its key's value, so a
// misspelt, swapped or missed key shows.
TEST_F(AccountOperationsTest, EveryKeyOfAProfileLandsInItsMember) {
  const KeyedTexts<oa_users_show> keys = {
      {"id", &oa_users_show::id},
      {"name", &oa_users_show::name},
      {"link", &oa_users_show::link},
      {"avatar", &oa_users_show::avatar},
      {"avatar_large", &oa_users_show::avatar_large},
      {"gender", &oa_users_show::gender},
      {"description", &oa_users_show::description},
      {"videos_count", &oa_users_show::videos_count},
      {"playlists_count", &oa_users_show::playlists_count},
      {"favorites_count", &oa_users_show::favorites_count},
      {"followers_count", &oa_users_show::followers_count},
      {"following_count", &oa_users_show::following_count},
      {"statuses_count", &oa_users_show::statuses_count},
      {"subscribe_count", &oa_users_show::subscribe_count},
      {"vv_count", &oa_users_show::vv_count},
      {"is_vip", &oa_users_show::is_vip},
      {"is_share", &oa_users_show::is_share},
      {"is_verified", &oa_users_show::is_verified},
      {"is_mask", &oa_users_show::is_mask},
      {"regist_time", &oa_users_show::regist_time},
  };
  server_.on("/v2/users/show.json", Reply::json(own_name_object(keys)));
  oa_users_show user;
  api_.openapi_users_show(&user, nullptr, "1", "");
  ASSERT_EQ(user.header.code, 0);
  EXPECT_EQ(user.header.description, "") << "the profile's description is its own";
  expect_own_names(user, keys);
}

TEST_F(AccountOperationsTest, EveryKeyOfAVideoListLandsInItsMemberInReadingOrder) {
  const KeyedTexts<oa_videos_by_user_item> texts = {
      {"id", &oa_videos_by_user_item::id},
      {"title", &oa_videos_by_user_item::title},
      {"link", &oa_videos_by_user_item::link},
      {"thumbnail", &oa_videos_by_user_item::thumbnail},
      {"duration", &oa_videos_by_user_item::duration},
      {"category", &oa_videos_by_user_item::category},
      {"state", &oa_videos_by_user_item::state},
      {"view_count", &oa_videos_by_user_item::view_count},
      {"favorite_count", &oa_videos_by_user_item::favorite_count},
      {"comment_count", &oa_videos_by_user_item::comment_count},
      {"up_count", &oa_videos_by_user_item::up_count},
      {"down_count", &oa_videos_by_user_item::down_count},
      {"published", &oa_videos_by_user_item::published},
      {"public_type", &oa_videos_by_user_item::public_type},
  };
  const std::string video = own_name_object(texts, R"("operation_limit":["operation_limit"],"streamtypes":["streamtypes"])");
  server_.on("/v2/videos/by_user.json",
             Reply::json(R"({"total":"total","count":"count","page":"page","videos":[)" + video + "]}"));
  oa_videos_by_user list;
  api_.openapi_videos_by_user(&list, nullptr, "u", "", "", "", 1, 1);
  ASSERT_EQ(list.header.code, 0);
  EXPECT_EQ(list.total, "total");
  EXPECT_EQ(list.count, "count");
  EXPECT_EQ(list.page, "page");
  ASSERT_EQ(list.videos.size(), 1u);
  expect_own_names(list.videos[0], texts);
  EXPECT_EQ(list.videos[0].operation_limit, std::vector<std::string>{"operation_limit"});
  EXPECT_EQ(list.videos[0].streamtypes, std::vector<std::string>{"streamtypes"});

  // "count" is read before "page": a bad count leaves the page as it was.
  server_.on("/v2/videos/by_user.json", Reply::json(R"({"total":"t2","count":{"n":1},"page":"p2"})"));
  api_.openapi_videos_by_user(&list, nullptr, "u", "", "", "", 1, 1);
  EXPECT_EQ(list.header.code, -3);
  EXPECT_EQ(list.total, "t2");
  EXPECT_EQ(list.count, "count");
  EXPECT_EQ(list.page, "page");
}

using ProfileTest = AccountFixture;

// The account reads counts as numbers where the profile keeps every value as text.
TEST_F(ProfileTest, AccountCountsAreNumbersWhileTheProfileKeepsTexts) {
  reply("/v2/users/myinfo.json", R"({"id":"u1","videos_count":"12","vv_count":4})");
  reply("/v2/users/show.json", R"({"id":"u1","videos_count":"12","vv_count":4})");
  oa_users_myinfo info;
  info.vv_count = 99;
  api_.openapi_users_myinfo("t", &info, nullptr);
  EXPECT_EQ(info.header.code, -3);
  EXPECT_EQ(info.id, "u1") << "read before the count";
  EXPECT_EQ(info.vv_count, 99) << "read after the count";
  oa_users_show user;
  api_.openapi_users_show(&user, nullptr, "u1", "");
  EXPECT_EQ(user.header.code, 0);
  EXPECT_EQ(user.videos_count, "12");
  EXPECT_EQ(user.vv_count, "4");
}

TEST_F(ProfileTest, AFailedAccountRequestHandsOverZeroedScalars) {
  ClosedPort closed;
  ShortRetryPause pause;
  ServicesFile services({{"webapi_host", "127.0.0.1:" + std::to_string(closed.port())}});
  std::vector<oa_users_myinfo> got;
  oa_users_myinfo info;
  api_.openapi_users_myinfo("t", &info,
                            [&](boost::any value) { got.push_back(boost::any_cast<oa_users_myinfo>(value)); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header.code, 7);
  for (const oa_users_myinfo* r : {&info, &got[0]}) {
    EXPECT_EQ(r->videos_count + r->playlists_count + r->favorites_count + r->followers_count + r->following_count +
                  r->vv_count + r->is_share + r->is_verified,
              0);
    EXPECT_FALSE(r->is_vip);
  }
}

// The account's request is logged at info level, its keys shown and its values (the access token,
// the client id) masked; the transport's trace shows neither either.
TEST_F(ProfileTest, TheAccountLogLineShowsKeysButNoValues) {
  const std::string token = "tok-7d1f0c9e-secret";
  reply("/v2/users/myinfo.json", R"({"id":"u1"})");
  auto* log = qx::common::Log_Manager::instance();
  log->configure(qx::common::Log_Manager::DEBUGER, 0, qx::common::Log_Manager::LM_INFO);
  TraceCapture capture;
  oa_users_myinfo info;
  api_.openapi_users_myinfo(token, &info, nullptr);
  log->configure(0, 0, 0);
  ASSERT_EQ(web_.request_count(), 1u);
  EXPECT_EQ(value_of(decode_pairs(web_.requests()[0].body), "access_token"), token) << "the request carries it";
  const std::string text = capture.text();
  EXPECT_NE(text.find("client_id=***&access_token=***"), std::string::npos) << text;
  EXPECT_EQ(text.find(token), std::string::npos) << text;
  EXPECT_EQ(text.find(api_.client_id()), std::string::npos) << text;
}

// The level host's own envelope: its code and message go into the header, "data" is read only
// when the code is 0 and "data" is not empty, and a reply that does not fit stays stored.
TEST_F(ProfileTest, LevelEnvelope) {
  const struct {
    const char* reply;
    int code;
    const char* description;  // "T" and "D" are what the header held
    bool filled;
  } cases[] = {
      {R"({"errno":100,"errmsg":"no such user","data":{"user_id":"u","grade":4}})", 100, "no such user", false},
      {R"({"errno":0,"errmsg":"ok","data":{"user_id":"u","grade":4,"score":1,"is_lvip":true}})", 0, "ok", true},
      {R"({"data":{"user_id":"u","grade":4}})", 0, "D", true},
      {R"({"data":{}})", 0, "D", false},
      {R"({"errno":"0","data":{"user_id":"u","grade":4}})", -3, "D", false},
      {R"({"errno":0,"data":[{"user_id":"u"}]})", -3, "", false},
      {R"({"errno":0,"data":"u"})", -3, "", false},
  };
  for (const auto& c : cases) {
    level_.on("/api/grade/get_user_info", Reply::json(c.reply));
    oa_user_level_info level;
    level.header = {5, "T", "D"};
    level.user_id = "old";
    level.grade = -9;
    api_.openapi_user_level_info("u", &level, nullptr);
    EXPECT_EQ(level.header.code, c.code) << c.reply;
    EXPECT_EQ(level.header.type, "T") << c.reply;
    EXPECT_EQ(level.header.description, c.description) << c.reply;
    EXPECT_EQ(level.user_id, c.filled ? "u" : "old") << c.reply;
    EXPECT_EQ(level.grade, c.filled ? 4 : -9) << c.reply;
    EXPECT_TRUE(stored(level_)) << c.reply;
  }
}

}  // namespace
}  // namespace palvo::test
