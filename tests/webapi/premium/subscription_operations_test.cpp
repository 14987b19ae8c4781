// The subscription host's operations: paging the subscribed channels, the "error_code" envelope,
// the timeline's two readings, the login-ticket cookie on every attempt, signatures of any
// length, escaping, and the keys they cannot go without.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/identity/device_identity.h"
#include "net/response_cache.h"
#include "tests/support/test_env.h"
#include "tests/webapi/premium/member_services.h"

namespace palvo::test {
namespace {

using Api = qx::utils::PalvoOpenApi;

// The text a subscription-host request signed: its query before "&sign=".
std::string signed_text(const std::string& query) {
  return query.substr(0, query.rfind("&sign="));
}

std::string signature_of(const std::string& query) {
  return query.substr(query.rfind("&sign=") + 6);
}

std::string value_of(const std::string& query, const std::string& key) {
  for (const auto& [k, v] : decode_pairs(query))
    if (k == key) return v;
  return "<none>";
}

class SubscriptionTest : public MemberServices {};

// Every page answers with `total` and one channel whose uid is the page's number.
TEST_F(SubscriptionTest, SubscribedChannelsArePagedByTheTotalUpToTheCap) {
  const struct {
    const char* page_length;
    const char* total;                                       // JSON, or nullptr for a reply without "html"
    int cap;                                                 // 0 = the default
    std::vector<std::pair<const char*, const char*>> asked;  // page and page_length of each request
  } cases[] = {
      {"50", "120", 0, {{"1", "50"}, {"2", "50"}, {"3", "50"}}},
      {"50", "100", 0, {{"1", "50"}, {"2", "50"}}},
      {"50", "0", 0, {{"1", "50"}}},
      {"50", nullptr, 0, {{"1", "50"}}},
      {"20", "45", 0, {{"1", "20"}, {"2", "50"}}},
      {"0", "120", 0, {{"1", "0"}}},
      {"x", "120", 0, {{"1", "x"}}},
      {"50", "2147483647", 4, {{"1", "50"}, {"2", "50"}, {"3", "50"}, {"4", "50"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page_length) + " " + (c.total ? c.total : "no html") + " cap " + std::to_string(c.cap));
    if (c.cap != 0) write_services("", {{"subscription_page_cap", std::to_string(c.cap)}});
    const size_t before = subscription_.request_count();
    const std::string total = c.total ? c.total : "";
    subscription_.on_request("/getSubList/zeb", [total](const RecordedRequest& request) {
      const std::string page = value_of(request.query, "page");
      if (total.empty()) return Reply::json(R"({"other":1})");
      return Reply::json(R"({"html":{"total":)" + total + R"(,"listFeedUpdate":[{"uid":")" + page + R"("}]}})");
    });
    LogCapture log;
    oa_subscribe_selfchannel_list list;
    list.listFeedUpdate.push_back({});  // held before: the pages are appended after it
    std::vector<oa_subscribe_selfchannel_list> calls;
    api_.openapi_subscribe_selfchannel_list(
        "a b", &list, [&](boost::any value) { calls.push_back(boost::any_cast<oa_subscribe_selfchannel_list>(value)); },
        "1", c.page_length, "7");

    const auto requests = subscription_.requests();
    ASSERT_EQ(requests.size() - before, c.asked.size());
    for (size_t i = 0; i < c.asked.size(); ++i) {
      const RecordedRequest& request = requests[before + i];
      EXPECT_EQ(value_of(request.query, "page"), c.asked[i].first);
      EXPECT_EQ(value_of(request.query, "page_length"), c.asked[i].second);
      EXPECT_EQ(value_of(request.query, "sort"), i == 0 ? "7" : "2");
      EXPECT_EQ(signature_of(request.query),
                openssl_hex_hmac_md5(signed_text(request.query), test_key("subscription_sign_key"), false));
      EXPECT_EQ(request.header("Cookie"), "pvtk=a%20b");
    }
    EXPECT_EQ(log.count("PalvoOpenApi::openapi_subscribe_selfchannel_list selfchannel access_result="), c.asked.size());
    if (c.total) {
      EXPECT_EQ(log.count("access_result={\"html\""), c.asked.size()) << "each line holds its reply";
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(list.header.code, 0);
    const size_t pages = c.total ? c.asked.size() : 0;
    ASSERT_EQ(list.listFeedUpdate.size(), 1 + pages);
    for (size_t i = 0; i < pages; ++i) EXPECT_EQ(list.listFeedUpdate[1 + i].uid, i + 1);
    EXPECT_EQ(calls[0].listFeedUpdate.size(), list.listFeedUpdate.size()) << "the callback sees every page";
    if (c.cap != 0) write_services();
  }
}

TEST_F(SubscriptionTest, APageThatCannotBeReadSets404AndThePagingGoesOn) {
  const struct {
    const char* bad_page;
    int code;         // after the last page
    size_t channels;  // appended in all
  } cases[] = {{"1", 0, 1}, {"2", 404, 1}};
  for (const auto& c : cases) {
    const std::string bad = c.bad_page;
    subscription_.on_request("/getSubList/zeb", [bad](const RecordedRequest& request) {
      const std::string page = value_of(request.query, "page");
      const std::string flag = page == bad ? R"("yes")" : "1";
      return Reply::json(R"({"html":{"total":100,"listFeedUpdate":[{"uid":")" + page + R"(","verified":)" + flag +
                         "}]}}");
    });
    const size_t before = subscription_.request_count();
    oa_subscribe_selfchannel_list list;
    std::vector<int> codes;
    api_.openapi_subscribe_selfchannel_list(
        "t", &list,
        [&](boost::any value) { codes.push_back(boost::any_cast<oa_subscribe_selfchannel_list>(value).header.code); },
        "1", "50", "2");
    EXPECT_EQ(subscription_.request_count() - before, 2u) << c.bad_page;
    EXPECT_EQ(list.header.code, c.code) << c.bad_page;
    EXPECT_EQ(codes, std::vector<int>{c.code}) << c.bad_page;
    EXPECT_EQ(list.listFeedUpdate.size(), c.channels) << c.bad_page;
  }
}

TEST_F(SubscriptionTest, AFailedPageStillPagesByTheTotalTheRecordHeld) {
  subscription_.on_sequence(
      "/getSubList/zeb", {Reply::json(R"({"html":{"total":60,"listFeedUpdate":[{"uid":"1"}]}})"), Reply::json("{}")});
  oa_subscribe_selfchannel_list list;
  int calls = 0;
  api_.openapi_subscribe_selfchannel_list(
      "t", &list, [&](boost::any) { ++calls; }, "1", "30", "2");
  // Page 2 fails (three passes of {}); the total of 60 then counts in pages of 50: no page 3.
  EXPECT_EQ(subscription_.request_count(), 1u + 3u);
  EXPECT_EQ(list.header.code, 1002);
  EXPECT_EQ(list.listFeedUpdate.size(), 1u);
  EXPECT_EQ(calls, 1);
}

// The feed, the fan counts and the friend marks take "error_code" into the header.
TEST_F(SubscriptionTest, TheReplysErrorCodeReachesTheHeader) {
  {
    oa_videos_by_subscribe_update feed;
    feed.data.push_back({});
    for (const char* reply : {R"({"error_code":2001,"data":[{"uid":"1"}]})", R"({"error_code":0,"data":{}})"}) {
      subscription_.on("/u/getZebSubFeed", Reply::json(reply));
      api_.openapi_videos_by_subscribe_update("t", &feed, nullptr, "5", "2", "30");
      EXPECT_EQ(feed.data.size(), 1u) << reply;
    }
    EXPECT_EQ(feed.header.code, 0);
    subscription_.on("/u/getZebSubFeed", Reply::json(R"({"error_code":2001})"));
    api_.openapi_videos_by_subscribe_update("t", &feed, nullptr, "5", "2", "30");
    EXPECT_EQ(feed.header.code, 2001);
  }
  {
    const struct {
      const char* reply;
      int code;
      const char* subscribe;
    } cases[] = {
        {R"({"error_code":0,"data":[{"subscribe":"9"}]})", 0, "old"},
        {R"({"error_code":3,"data":{"subscribe":"9"}})", 3, "old"},
        {R"({"data":{"subscribe":"9"}})", 0, "9"},
        {R"({"error_code":0,"data":{}})", 0, "old"},
    };
    for (const auto& c : cases) {
      subscription_.on("/u/getFansCountByChannelId", Reply::json(c.reply));
      oa_get_user_fans_count fans;
      fans.subscribe = "old";
      api_.openapi_get_user_fans_count("t", &fans, nullptr, "7", "1", "2");
      EXPECT_EQ(fans.header.code, c.code) << c.reply;
      EXPECT_EQ(fans.subscribe, c.subscribe) << c.reply;
    }
  }
  const struct {
    const char* path;
    std::function<void(Api&, oa_asterisk_info*)> call;
  } marks[] = {
      {"/u/setAsterisk", [](auto& api, auto* r) { api.openapi_set_asterisk("t", "42", r, nullptr); }},
      {"/u/abolishAsterisk", [](auto& api, auto* r) { api.openapi_abolish_asterisk("t", "42", r, nullptr); }},
  };
  const struct {
    const char* reply;
    int code;
    double cost;
    const char* friend_uid;
  } cases[] = {
      {R"({"error_code":1,"cost":0.5})", 1, 0.5, "42"},
      {R"({"error_code":4,"cost":"0.5"})", 4, -9.0, "old"},
      {R"({"cost":true})", 0, 1.0, "42"},
  };
  for (const auto& mark : marks) {
    for (const auto& c : cases) {
      subscription_.on(mark.path, Reply::json(c.reply));
      oa_asterisk_info info;
      info.cost = -9.0;
      info.friend_uid = "old";
      mark.call(api_, &info);
      EXPECT_EQ(info.header.code, c.code) << mark.path << " " << c.reply;
      EXPECT_EQ(info.cost, c.cost) << mark.path << " " << c.reply;
      EXPECT_EQ(info.friend_uid, c.friend_uid) << mark.path << " " << c.reply;
    }
  }
  subscription_.on("/u/consume_friend", Reply::json(R"({"error_code":1,"cost":0.5})"));
  oa_consume_friend_info consumed;
  api_.openapi_consume_friend_info("t", "42", &consumed, nullptr);
  EXPECT_EQ(consumed.header.code, 1);
  EXPECT_EQ(consumed.cost, 0.5);
  EXPECT_EQ(consumed.friend_uid, "42");

  // Ending a friendship reads the envelope too; creating one (on the web-API host) does not.
  subscription_.on("/u/friendshipsDestroyV2", Reply::json(R"({"error_code":1,"total_cost":2})"));
  web_.on("/v2/users/friendship/create.json", Reply::json(R"({"error_code":1,"total_cost":2})"));
  oa_subscribe_info ended, created;
  api_.openapi_friendship_destroy("t", "9", "abc", &ended, nullptr);
  api_.openapi_friendship_create("t", "10", "at", &created, nullptr);
  EXPECT_EQ(ended.header.code, 1);
  EXPECT_EQ(ended.total_cost, 2.0);
  EXPECT_EQ(ended.friend_uid, "9");
  EXPECT_EQ(created.header.code, 0);
  EXPECT_EQ(created.total_cost, 2.0);
  EXPECT_EQ(created.friend_uid, "10");
}

TEST_F(SubscriptionTest, FeedIdsAreUnsigned64BitTexts) {
  const struct {
    const char* uid;
    uint64_t expected;
  } cases[] = {{R"("4294967296")", 4294967296ULL},
               {R"("18446744073709551615")", UINT64_MAX},
               {R"("18446744073709551616")", 0},
               {R"("x1")", 0},
               {R"("-1")", 0},
               {"4294967297", 4294967297ULL}};
  for (const auto& c : cases) {
    subscription_.on("/u/getZebSubFeed", Reply::json(std::string(R"({"error_code":0,"data":[{"uid":)") + c.uid +
                                                     R"(,"vid":)" + c.uid + "}]}"));
    oa_videos_by_subscribe_update feed;
    api_.openapi_videos_by_subscribe_update("t", &feed, nullptr, "5", "2", "30");
    ASSERT_EQ(feed.data.size(), 1u) << c.uid;
    EXPECT_EQ(feed.data[0].uid, c.expected) << c.uid;
    EXPECT_EQ(feed.data[0].vid, c.expected) << c.uid;
  }
}

class TimelineTest : public SubscriptionTest {
 protected:
  oa_subscribe_relative_info read(const std::string& reply, oa_subscribe_relative_info timeline = {}) {
    subscription_.on("/getTimeLine/zeb", Reply::json(reply));
    api_.openapi_subscribe_relative_info("t", &timeline, nullptr, "2", "10");
    return timeline;
  }
};

TEST_F(TimelineTest, TheRequestCarriesTheTicketTheDeviceAndTheCookieDomainAsOneText) {
  write_services("", {{"cookie_domain", ".cookies.example"}});
  read("{}");
  ASSERT_EQ(subscription_.request_count(), 1u);
  const RecordedRequest request = subscription_.requests()[0];
  EXPECT_EQ(request.target, "/getTimeLine/zeb?page=2&page_length=10");
  EXPECT_EQ(request.header("Cookie"),
            "pvtk=t;__psuid=" + qx::utils::get_device_id(true) + ";path=/;domain=.cookies.example;");
}

TEST_F(TimelineTest, EntriesOfDataCarryTheirUploadersEncodeUidInEveryVideo) {
  const oa_subscribe_relative_info timeline = read(R"({"html":{"data_count":2,"data":[
      {"sort_time":1,"userInfo":{"uid":-5,"encode_uid":"E1","flag":"f","url_show_more":"m","pay_type":1},
       "userData":[{"id":1,"encode_uid":"own"},{"id":2},{"id":3,"last_publish_time_wz":"w","summary":"s"}]},
      {"userInfo":{"encode_uid":"E2"},"userData":[]}]}})");
  EXPECT_EQ(timeline.header.code, 0);
  EXPECT_EQ(timeline.data_count, 2);
  ASSERT_EQ(timeline.data.size(), 2u);
  const auto& first = timeline.data[0];
  EXPECT_EQ(first.sort_time, "1");
  EXPECT_EQ(first.userInfo.uid, -5);
  EXPECT_EQ(first.userInfo.flag, "f");
  EXPECT_EQ(first.userInfo.url_show_more, "m");
  EXPECT_EQ(first.userInfo.pay_type, 1);
  ASSERT_EQ(first.userData.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first.userData[i].id, i + 1);
    EXPECT_EQ(first.userData[i].encode_uid, "E1");
  }
  EXPECT_EQ(first.userData[2].last_publish_time_wz, "w");
  EXPECT_EQ(first.userData[2].summary, "s");
  EXPECT_TRUE(timeline.data[1].userData.empty());
  EXPECT_EQ(timeline.data[1].userInfo.encode_uid, "E2");
}

TEST_F(TimelineTest, RecommendedEntriesReadTheirVideosByVidAndLeaveTheRestZero) {
  const oa_subscribe_relative_info timeline = read(R"({"html":{"recdata":[
      {"sort_time":"s","unread":"not read","userInfo":{"uid":6,"user_type":"7x","encode_uid":"E6","flag":"f",
        "url_show_more":"m","pay_type":"x","level":"x","followersCountForTpl":"1k"},
       "videoInfo":[{"vid":"123","total_vv":"9","last_publish_time_wz":"w","ischannel":"c","summary":"s",
                     "new_flag":"x"},
                    {"vid":"42abc"},{"vid":"abc"},{"vid":"99999999999"}]}]}})");
  EXPECT_EQ(timeline.header.code, 0);
  ASSERT_EQ(timeline.recdata.size(), 1u);
  const auto& entry = timeline.recdata[0];
  EXPECT_EQ(entry.sort_time, "");
  EXPECT_EQ(entry.unread, 0);
  EXPECT_EQ(entry.userInfo.uid, 6);
  EXPECT_EQ(entry.userInfo.user_type, 7);
  EXPECT_EQ(entry.userInfo.flag, "");
  EXPECT_EQ(entry.userInfo.url_show_more, "");
  EXPECT_EQ(entry.userInfo.pay_type, 0);
  EXPECT_EQ(entry.userInfo.level, 0);
  EXPECT_EQ(entry.userInfo.followersCountForTpl, "1k");
  ASSERT_EQ(entry.userData.size(), 4u);
  const auto& video = entry.userData[0];
  EXPECT_EQ(video.id, 123);
  EXPECT_EQ(video.total_vv, "9");
  EXPECT_EQ(video.last_publish_time_wz, "");
  EXPECT_EQ(video.ischannel, "");
  EXPECT_EQ(video.summary, "");
  EXPECT_EQ(video.new_flag, 0);
  EXPECT_EQ(video.encode_uid, "E6");
  EXPECT_EQ(entry.userData[1].id, 42);
  EXPECT_EQ(entry.userData[2].id, 0);
  EXPECT_EQ(entry.userData[3].id, INT_MAX) << "a number past the int range saturates";
}

TEST_F(TimelineTest, OnlyArraysAreWalkedAndAValueThatDoesNotFitDropsTheEntryAndTheCachedReply) {
  const struct {
    const char* reply;
    int code;
    size_t data;  // after one entry held before
  } cases[] = {
      {R"({"html":{"data":{"a":{"userInfo":{}}}}})", 0, 1},
      {R"({"html":{"data":"text","recdata":7}})", 0, 1},
      {R"({"html":{"data":[{"userInfo":{"uid":1}},{"unread":"x","userInfo":{}}]}})", -3, 2},
      {R"({"html":{"data":[{"userInfo":{"uid":2147483648}}]}})", -3, 1},
      {R"({"html":{"data":[{"userInfo":{"icon":{"big":1}}}]}})", -3, 1},
      {R"({"html":{"data":[{"userInfo":[{"uid":1}]}]}})", -3, 1},
      {R"({"html":{"data":[{"userData":[{"id":1},{"title":[]}]}]}})", -3, 1},
  };
  for (const auto& c : cases) {
    oa_subscribe_relative_info held;
    held.data.push_back({});
    const oa_subscribe_relative_info timeline = read(c.reply, held);
    EXPECT_EQ(timeline.header.code, c.code) << c.reply;
    EXPECT_EQ(timeline.data.size(), c.data) << c.reply;
    const std::string cached = ExistingCachePath(subscription_.url("/getTimeLine/zeb?page=2&page_length=10"), true);
    EXPECT_EQ(cached.empty(), c.code == -3) << c.reply;
  }
}

TEST_F(TimelineTest, ASecondCallAppends) {
  const std::string reply = R"({"html":{"data":[{"userInfo":{"encode_uid":"a"}}],"recdata":[{"userInfo":{}}]}})";
  const oa_subscribe_relative_info twice = read(reply, read(reply));
  EXPECT_EQ(twice.data.size(), 2u);
  EXPECT_EQ(twice.recdata.size(), 2u);
}

TEST_F(SubscriptionTest, TheLoginTicketGoesWithEveryAttempt) {
  subscription_.on_sequence("/u/consume_friend", {Reply::reset_connection(), Reply::json(R"({"cost":1})")});
  subscription_.on_sequence("/getTimeLine/zeb", {Reply::reset_connection(), Reply::json(R"({"html":{}})")});
  oa_consume_friend_info consumed;
  api_.openapi_consume_friend_info("a b", "1", &consumed, nullptr);
  oa_subscribe_relative_info timeline;
  api_.openapi_subscribe_relative_info("a b", &timeline, nullptr, "1", "1");
  EXPECT_EQ(consumed.header.code, 0);
  EXPECT_EQ(timeline.header.code, 0);
  const auto requests = subscription_.requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string timeline_cookie =
      "pvtk=a%20b;__psuid=" + qx::utils::get_device_id(true) + ";path=/;domain=.palvo.example;";
  const std::vector<std::string> expected = {"pvtk=a%20b", "pvtk=a%20b", timeline_cookie, timeline_cookie};
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].header("Cookie"), expected[i]) << i;
}

TEST_F(SubscriptionTest, CallerValuesAreEscapedOnceAndSignedAsSent) {
  subscription_.on("/u/friendshipsDestroyV2", Reply::json(R"({"total_cost":1})"));
  subscription_.on("/u/consume_friend", Reply::json(R"({"cost":1})"));
  subscription_.on("/u/getZebSubFeed", Reply::json(R"({"data":[]})"));
  oa_subscribe_info ended;
  api_.openapi_friendship_destroy("t", "9&user_type=1", "x&token=evil", &ended, nullptr);
  oa_consume_friend_info consumed;
  api_.openapi_consume_friend_info("t", "1&source=evil", &consumed, nullptr);
  // A signed text of any length: far past the 256 bytes an HMAC routine of fixed size takes.
  oa_videos_by_subscribe_update feed;
  api_.openapi_videos_by_subscribe_update("t", &feed, nullptr, std::string(300, 'l') + " .", "2", "30");
  const auto requests = subscription_.requests();
  ASSERT_EQ(requests.size(), 3u);

  const std::vector<std::pair<std::string, std::string>> destroy = {
      {"friend_uid", "9&user_type=1"}, {"token", "x&token=evil"}, {"user_type", "0"}};
  EXPECT_EQ(decode_pairs(requests[0].query), destroy);
  EXPECT_EQ(ended.friend_uid, "9&user_type=1") << "the record names the friend as given";

  const std::string& consume = requests[1].query;
  EXPECT_EQ(signed_text(consume), "friend_uid=1%26source%3Devil&source=zeb");
  EXPECT_EQ(consumed.friend_uid, "1&source=evil");

  const std::string& long_query = requests[2].query;
  EXPECT_GT(signed_text(long_query).size(), 256u);
  EXPECT_EQ(value_of(long_query, "ld"), std::string(300, 'l') + " .");
  for (const auto& request : requests) {
    if (request.path == "/u/friendshipsDestroyV2") continue;
    EXPECT_EQ(signature_of(request.query),
              openssl_hex_hmac_md5(signed_text(request.query), test_key("subscription_sign_key"), false))
        << request.path;
  }
}

using KeyedCall = std::function<oa_result_header(Api&, int& calls)>;

// `operation` into a new record of type R, counting the callback's calls; the header it left.
template <class R>
KeyedCall into(std::function<void(Api&, R*, qx::utils::OpenApiCallback)> operation) {
  return [operation](Api& api, int& calls) {
    R record;
    operation(api, &record, [&calls](boost::any) { ++calls; });
    return record.header;
  };
}

// Operations that need a deployment key: without it nothing is sent and the callback sees -2.
TEST_F(SubscriptionTest, WithoutItsKeyAnOperationSendsNothing) {
  using qx::utils::OpenApiCallback;
  const struct {
    const char* setting;
    KeyedCall call;
  } cases[] = {
      {"subscription_sign_key", into<oa_videos_by_subscribe_update>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_videos_by_subscribe_update("t", r, cb, "1", "1", "1");
       })},
      {"subscription_sign_key", into<oa_get_user_fans_count>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_get_user_fans_count("t", r, cb, "1", "1", "1");
       })},
      {"subscription_sign_key", into<oa_subscribe_selfchannel_list>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_subscribe_selfchannel_list("t", r, cb, "1", "1", "1");
       })},
      {"subscription_sign_key", into<oa_consume_friend_info>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_consume_friend_info("t", "1", r, cb);
       })},
      {"subscription_sign_key", into<oa_asterisk_info>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_set_asterisk("t", "1", r, cb);
       })},
      {"subscription_sign_key", into<oa_asterisk_info>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_abolish_asterisk("t", "1", r, cb);
       })},
      {"vip_purchase_partner", into<oa_takevip_result>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_takevip_result("1", "", "o", r, cb);
       })},
      {"vip_purchase_secret", into<oa_takevip_result>([](Api& api, auto* r, OpenApiCallback cb) {
         api.openapi_takevip_result("", "", "o", r, cb);
       })},
      {"webapi_client_secret",
       into<oa_get_user_level>([](Api& api, auto* r, OpenApiCallback cb) { api.openapi_get_user_level("u", r, cb); })},
  };
  for (const auto& c : cases) {
    write_services(c.setting);
    int calls = 0;
    const oa_result_header header = c.call(api_, calls);
    EXPECT_EQ(header.code, -2) << c.setting;
    EXPECT_EQ(header.type, "Config") << c.setting;
    EXPECT_EQ(header.description, "MissingSetting") << c.setting;
    EXPECT_EQ(calls, 1) << c.setting;
  }
  EXPECT_EQ(subscription_.request_count() + relay_.request_count() + web_.request_count() + site_.request_count(), 0u)
      << "not even the server clock is asked";
}

TEST_F(SubscriptionTest, NoKeySecretOrTokenReachesATraceTheLogOrACacheFileName) {
  const std::string token = "ticket-0123456789";
  const std::string access_token = "access-9876543210";
  web_.on("/v2/p/crm/getlevel.json", Reply::json(R"({"cost":1})"));
  web_.on("/v2/users/friendship/create.json", Reply::json(R"({"total_cost":1})"));
  relay_.on("/proxy/operators_buy_vip.json", Reply::json(R"({"cost":"1"})"));
  subscription_.on("/u/getZebSubFeed", Reply::json(R"({"data":[]})"));
  subscription_.on("/getTimeLine/zeb", Reply::json("{}"));  // a failure traces too
  subscription_.on("/getSubList/zeb", Reply::json(R"({"html":{"total":0}})"));
  LogCapture log;
  oa_get_user_level level;
  api_.openapi_get_user_level("u", &level, nullptr);
  oa_subscribe_info created;
  api_.openapi_friendship_create(token, "1", access_token, &created, nullptr);
  oa_takevip_result purchase;
  api_.openapi_takevip_result("1", "", "o", &purchase, nullptr);
  oa_videos_by_subscribe_update feed;
  api_.openapi_videos_by_subscribe_update(token, &feed, nullptr, "1", "1", "1");
  oa_subscribe_relative_info timeline;
  api_.openapi_subscribe_relative_info(token, &timeline, nullptr, "1", "1");
  oa_subscribe_selfchannel_list list;
  api_.openapi_subscribe_selfchannel_list(token, &list, nullptr, "1", "1", "1");
  ASSERT_EQ(level.header.code, 0);
  ASSERT_EQ(purchase.header.code, 0);

  const std::string text = log.text();
  EXPECT_NE(text.find("getlevel.json"), std::string::npos) << "the requests were traced";
  EXPECT_NE(text.find("access_result="), std::string::npos) << "and logged";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ResponseCacheFolder()))
    names.push_back(entry.path().filename().string());
  ASSERT_FALSE(names.empty()) << "replies were cached";
  const std::vector<std::string> secrets = {test_key("webapi_client_secret"), test_key("subscription_sign_key"),
                                            test_key("vip_purchase_secret"), token, access_token};
  for (const std::string& secret : secrets) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
    for (const std::string& name : names) EXPECT_EQ(name.find(secret), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace palvo::test
