// Account and video operations: their contract rows, and what their own readings and requests
// must get right.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

const std::string kClient = "client_id=3f9d0a6c7e21b4c8";
const std::string kOdd = kOddValue;
const std::string kEnc = kOddValueEncoded;

const Row kRows[] = {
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
  PalvoOpenApi api_{1, 1};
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

}  // namespace
}  // namespace palvo::test
