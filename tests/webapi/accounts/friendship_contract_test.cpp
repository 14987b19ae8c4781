// Friendship operations: their contract rows, and how the friends' nested videos are read.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

const std::string kNoticePath = "/v2/users/friendship/notice.json";

// The tag is the caller's on every path, failures included, and the callback's copy holds it.
void expect_tag_seven(const Outcome& out, int code) {
  const auto& record = *static_cast<const oa_users_friendship_create*>(out.record.get());
  EXPECT_EQ(record.header.code, code);
  EXPECT_EQ(record.tag, 7);
  ASSERT_EQ(out.payloads.size(), 1u);
  EXPECT_EQ(boost::any_cast<oa_users_friendship_create>(out.payloads[0]).tag, 7);
}

const Row kRows[] = {
    Row::of<oa_users_friendship_notice_4>("users_friendship_notice_4",
                                          [](PalvoOpenApi& api, oa_users_friendship_notice_4* r, OpenApiCallback cb) {
                                            api.openapi_users_friendship_notice_4(kOdd, r, cb, kOdd + "s", kOdd + "m",
                                                                                  kOdd + "p", kOdd + "c");
                                          })
        .post(kWebApiHost, kNoticePath,
              kClient + "&access_token=" + kEnc + "&type=4&since_id=" + kEnc + "s&max_id=" + kEnc + "m&page=" + kEnc +
                  "p&count=" + kEnc + "c")
        .good(R"({"total":1,"page":"1","count":"20","videos":[
                   {"id":"v1","bigThumbnail":"b","published":"p","user":{"id":"u1","name":"Ann","link":"l"},
                    "operation_limit":["x"],"streamtypes":["hd"]},
                   {"id":"v2"}]})",
              [](const oa_users_friendship_notice_4& r) {
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.page, "1");
                EXPECT_EQ(r.count, "20");
                ASSERT_EQ(r.videos.size(), 2u);
                EXPECT_EQ(r.videos[0].bigThumbnail, "b");
                EXPECT_EQ(r.videos[0].published, "p");
                EXPECT_EQ(r.videos[0].user.id, "u1");
                EXPECT_EQ(r.videos[0].user.name, "Ann");
                EXPECT_EQ(r.videos[0].user.link, "l");
                EXPECT_EQ(r.videos[0].operation_limit, std::vector<std::string>{"x"});
                EXPECT_EQ(r.videos[0].streamtypes, std::vector<std::string>{"hd"});
                EXPECT_EQ(r.videos[1].user.id, "");
                EXPECT_TRUE(r.videos[1].streamtypes.empty());
              })
        .bad(R"({"total":"1","videos":[{"id":"v1","user":"u1"}]})", ReadFailure::drop_cached),
    Row::of<oa_users_friendship_notice_4>("users_friendship_notice_4_count_only",
                                          [](PalvoOpenApi& api, oa_users_friendship_notice_4* r, OpenApiCallback cb) {
                                            api.openapi_users_friendship_notice_4("t", r, cb, "", "", "", "");
                                          })
        .post(kWebApiHost, kNoticePath, kClient + "&access_token=t&type=4&count=")
        .good(R"({"total":"0","videos":{}})",
              [](const oa_users_friendship_notice_4& r) { EXPECT_TRUE(r.videos.empty()); })
        .bad(R"({"videos":{"a":{"id":"v1"}}})", ReadFailure::drop_cached),
    Row::of<oa_users_friendship_notice_5>("users_friendship_notice_5",
                                          [](PalvoOpenApi& api, oa_users_friendship_notice_5* r, OpenApiCallback cb) {
                                            api.openapi_users_friendship_notice_5(kOdd, r, cb, "", kOdd, "", "20");
                                          })
        .post(kWebApiHost, kNoticePath, kClient + "&access_token=" + kEnc + "&type=5&max_id=" + kEnc + "&count=20")
        .good(R"({"total":"2","page":1,"count":20,"users":[
                   {"id":"f1","name":"Bo","link":"l","avatar":"a","videos":[{"id":"v1","streamtypes":["sd"]}]},
                   {"id":"f2"}]})",
              [](const oa_users_friendship_notice_5& r) {
                EXPECT_EQ(r.total, "2");
                EXPECT_EQ(r.page, "1");
                EXPECT_EQ(r.count, "20");
                ASSERT_EQ(r.users.size(), 2u);
                EXPECT_EQ(r.users[0].name, "Bo");
                EXPECT_EQ(r.users[0].avatar, "a");
                ASSERT_EQ(r.users[0].videos.size(), 1u);
                EXPECT_EQ(r.users[0].videos[0].streamtypes, std::vector<std::string>{"sd"});
                EXPECT_TRUE(r.users[1].videos.empty());
              })
        .bad(R"({"users":[{"id":"f1","avatar":{"x":1}}]})", ReadFailure::drop_cached),
    Row::of<oa_users_friendship_create>("users_friendship_create",
                                        [](PalvoOpenApi& api, oa_users_friendship_create* r, OpenApiCallback cb) {
                                          api.openapi_users_friendship_create(kOdd, r, cb, kOdd + "i", kOdd + "n", 7);
                                        })
        .post(kWebApiHost, "/v2/users/friendship/create.json",
              kClient + "&access_token=" + kEnc + "&user_id=" + kEnc + "i&user_name=" + kEnc + "n")
        .good(R"({"id":"f1","followers_count":3})",
              [](const oa_users_friendship_create& r) {
                EXPECT_EQ(r.id, "f1");
                EXPECT_EQ(r.followers_count, "3");
                EXPECT_EQ(r.tag, 7);
              })
        .bad(R"({"id":{"v":1}})", ReadFailure::drop_cached)
        .on_failure(expect_tag_seven),
    Row::of<oa_users_friendship_destroy>("users_friendship_destroy",
                                         [](PalvoOpenApi& api, oa_users_friendship_destroy* r, OpenApiCallback cb) {
                                           api.openapi_users_friendship_destroy(kOdd, r, cb, "", kOdd);
                                         })
        .post(kWebApiHost, "/v2/users/friendship/destroy.json",
              kClient + "&access_token=" + kEnc + "&user_name=" + kEnc)
        .good(R"({"id":"f1"})", [](const oa_users_friendship_destroy& r) { EXPECT_EQ(r.id, "f1"); })
        .bad(R"({"id":[1]})", ReadFailure::drop_cached),
    Row::of<oa_users_friendship_destroy>("users_friendship_destroy_by_nobody",
                                         [](PalvoOpenApi& api, oa_users_friendship_destroy* r, OpenApiCallback cb) {
                                           api.openapi_users_friendship_destroy("t", r, cb, "", "");
                                         })
        .post(kWebApiHost, "/v2/users/friendship/destroy.json", kClient + "&access_token=t")
        .good(R"({"id":2})", [](const oa_users_friendship_destroy& r) { EXPECT_EQ(r.id, "2"); })
        .bad(R"({"id":{"a":1}})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(Friendship, OperationContract, ::testing::ValuesIn(kRows), RowName());

using FriendNoticeTest = AccountFixture;

// A friend's videos are read without their uploader, whatever "user" holds.
TEST_F(FriendNoticeTest, AFriendsVideosAreReadWithoutTheirUser) {
  reply(kNoticePath, R"({"users":[{"id":"f1","videos":[
                           {"id":"v1","user":{"id":"u1","name":"Ann"}},
                           {"id":"v2","user":"not an object"},
                           {"id":"v3","user":[1,2]}]}]})");
  oa_users_friendship_notice_5 notice;
  api_.openapi_users_friendship_notice_5("t", &notice, nullptr, "", "", "", "20");
  ASSERT_EQ(notice.header.code, 0);
  ASSERT_EQ(notice.users.size(), 1u);
  const auto& videos = notice.users[0].videos;
  ASSERT_EQ(videos.size(), 3u);
  for (size_t i = 0; i < videos.size(); ++i) {
    EXPECT_EQ(videos[i].id, "v" + std::to_string(i + 1));
    EXPECT_EQ(videos[i].user.id, "");
    EXPECT_EQ(videos[i].user.name, "");
  }
}

// A video that does not fit drops the friend being read, with the videos read into it; friends
// read before stay and nothing after is read.
TEST_F(FriendNoticeTest, ABadVideoDropsOnlyTheFriendBeingRead) {
  reply(kNoticePath, R"({"total":"3","users":[{"id":"f1","videos":[{"id":"v1"}]},
                                              {"id":"f2","videos":[{"id":"v2"},{"id":{"x":1}}]},
                                              {"id":"f3"}]})");
  oa_users_friendship_notice_5 notice;
  api_.openapi_users_friendship_notice_5("t", &notice, nullptr, "", "", "", "20");
  EXPECT_EQ(notice.header.code, -3);
  EXPECT_EQ(notice.total, "3");
  ASSERT_EQ(notice.users.size(), 1u);
  EXPECT_EQ(notice.users[0].id, "f1");
  EXPECT_EQ(notice.users[0].videos.size(), 1u);
}

}  // namespace
}  // namespace palvo::test
