// Bullet comments: what the profile does without its inputs, how the list picks and reads its
// comments, and what the add signs, sends and reports.

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/premium/premium_fixture.h"

namespace palvo::test {
namespace {

// The bullet-comment host on the fixture's HTTP server.
class DanmuTest : public PremiumFixture {
 protected:
  DanmuTest() { write_services(true); }

  void write_services(bool with_key) {
    PremiumFixture::write_services(with_key ? std::set<std::string>{} : std::set<std::string>{"danmu_sign_key"},
                                   {{"danmu_host", host_of(plain_)}});
  }

  std::vector<RecordedRequest> requests_to(const std::string& path) const {
    return PremiumFixture::requests_to(plain_, path);
  }

  // The comments a reply gives, or null when the callback got none; the callback must be called.
  std::unique_ptr<std::vector<danmu_item>> list(const std::string& reply, const std::string& tag = "tag") {
    plain_.on("/list", Reply::json(reply));
    bool called = false;
    std::unique_ptr<std::vector<danmu_item>> got;
    api_.openapi_danmu_list(tag, "v1", 0, [&](std::vector<danmu_item>* items) {
      called = true;
      if (items != nullptr) got = std::make_unique<std::vector<danmu_item>>(*items);
    });
    EXPECT_TRUE(called);
    return got;
  }

  // What the add reports ("<null>" for a null text, "<none>" without a call).
  std::string add(std::wstring content, const std::string& propertis = "") {
    std::string got = "<none>";
    api_.openapi_danmu_add("iid1", "uid1", 1500, propertis, std::move(content), "tok.en",
                           [&](const char* text) { got = text != nullptr ? text : "<null>"; });
    return got;
  }

};

TEST_F(DanmuTest, ProfileWithoutViewerOrVideoCallsBackNullWithoutARequest) {
  const struct {
    const char* iid;
    const char* ouid;
  } cases[] = {{"v", ""}, {"", "o"}, {"", ""}};
  for (const bool stopped : {false, true}) {
    api_.set_stopped(stopped);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.iid) + "/" + c.ouid + (stopped ? " stopped" : ""));
      int calls = 0;
      danmu_profile* got = reinterpret_cast<danmu_profile*>(&calls);
      api_.openapi_danmu_profile(c.iid, "a", c.ouid, "u", "c", 1, [&](danmu_profile* p) {
        ++calls;
        got = p;
      });
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(got, nullptr);
    }
  }
  // The required callback is checked before anything else.
  EXPECT_THROW(api_.openapi_danmu_profile("", "a", "", "u", "c", 1, nullptr), std::bad_function_call);
  EXPECT_EQ(plain_.request_count(), 0u);
}

TEST_F(DanmuTest, ProfileReadsAnyReplyThatParses) {
  const struct {
    const char* reply;
    int status;
    bool enable, hidden, shut_up;
  } cases[] = {
      {"{}", 200, false, false, false},
      {R"({"danmu_enable":1,"danmu_hidden":"true","user_shut_up":5})", 200, true, true, false},
      {R"({"error":{"code":40001,"type":"t","description":"d"},"danmu_enable":true,"user_shut_up":"0"})", 200, true,
       false, false},
      {R"({"danmu_hidden":true})", 500, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    plain_.on("/profile", Reply::json(c.reply, c.status));
    std::unique_ptr<danmu_profile> got;
    api_.openapi_danmu_profile("v", "a", "o", "u", "c", -4, [&](danmu_profile* p) {
      ASSERT_NE(p, nullptr);
      got = std::make_unique<danmu_profile>(*p);
    });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->danmu_enable, c.enable);
    EXPECT_EQ(got->danmu_hidden, c.hidden);
    EXPECT_EQ(got->user_shut_up, c.shut_up);
    EXPECT_EQ(got->context, -4);
  }
}

TEST_F(DanmuTest, ListKeepsTheFirstCommentOfEachMomentAndTheSmallest360Ascending) {
  std::vector<int> moments(400);
  for (int i = 0; i < 400; ++i) moments[i] = i * 10 - 1000;
  std::shuffle(moments.begin(), moments.end(), std::mt19937(7));
  std::string result;
  for (int moment : moments)
    result += R"({"id":"m)" + std::to_string(moment) + R"(","playat":")" + std::to_string(moment) + "\"},";
  // A later comment at a moment already seen is dropped.
  result += R"({"id":"late","playat":")" + std::to_string(moments[0]) + "\"}";
  const auto items = list(R"({"result":[)" + result + "]}");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 360u);
  for (size_t i = 0; i < items->size(); ++i) {
    const int64_t moment = static_cast<int64_t>(i) * 10 - 1000;
    EXPECT_EQ((*items)[i].playat, moment);
    EXPECT_EQ((*items)[i].id, "m" + std::to_string(moment));
    EXPECT_EQ((*items)[i].caller_tag, "tag");
  }
}

TEST_F(DanmuTest, ListReadsTextsAndWholeNumbers) {
  const auto items = list(R"({"result":[
      {"id":"a","playat":"1000","likes":"x","mat":12.5,"content":null,"propertis":"not json"},
      {"id":"b","playat":1000},
      {"id":"c","playat":"12.5","likes":"9223372036854775807","mat":"-3",
       "propertis":"{\"size\":\"2\",\"pos\":1.5,\"color\":-1,\"alpha\":true}"}]})");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 2u);
  const danmu_item& c = (*items)[0];
  EXPECT_EQ(c.id, "c");
  EXPECT_EQ(c.playat, 0);
  EXPECT_EQ(c.likes, INT64_MAX);
  EXPECT_EQ(c.mat, -3);
  EXPECT_EQ(std::vector<int64_t>({c.size, c.pos, c.color, c.alpha}), std::vector<int64_t>({2, 0, -1, 0}));
  const danmu_item& a = (*items)[1];
  EXPECT_EQ(a.id, "a");
  EXPECT_EQ(a.playat, 1000);
  EXPECT_EQ(a.likes, 0);
  EXPECT_EQ(a.mat, 0);
  EXPECT_EQ(a.content, "null");
  EXPECT_EQ(std::vector<int64_t>({a.size, a.pos, a.color, a.alpha}), std::vector<int64_t>({0, 0, 0, 0}));
}

TEST_F(DanmuTest, ListWithoutCommentsCallsBackNull) {
  for (const char* reply : {R"({"result":[]})", R"({"result":{}})", R"({"other":[1]})", "{}", "not json"}) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(list(reply), nullptr);
  }
}

TEST_F(DanmuTest, AddSignsTheTimeItSendsAndReportsTheCode) {
  const struct {
    const char* reply;
    const char* reported;
  } cases[] = {{R"({"code":1})", "success"},
               {R"({"code":"1"})", "success"},
               {R"({"code":0})", "faild"},
               {"{}", "faild"},
               {R"({"code":2})", "faild"},
               {"<html>", "<null>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    plain_.on("/add", Reply::json(c.reply));
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(add(L"\u00e9t\u00e9 \u4e2d"), c.reported);
    const auto request = requests_to("/add").back();
    const auto pairs = decode_pairs(request.body);
    ASSERT_EQ(pairs.size(), 10u);
    const std::string time = pairs[9].second;
    EXPECT_EQ(pairs[9].first, "time");
    EXPECT_LE(std::abs(std::stoll(time) - std::chrono::duration_cast<std::chrono::seconds>(
                                              before.time_since_epoch()).count()),
              2);
    EXPECT_EQ(request.body, "ver=1&iid=iid1&uid=uid1&playat=1500&content=%C3%A9t%C3%A9%20%E4%B8%AD&type=1&lid=0&sign=" +
                                openssl_hex_md5(test_key("danmu_sign_key") + time + "uid1iid1\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD",
                                                false) +
                                "&ct=4002&time=" + time);
    EXPECT_EQ(request.header("Cookie"), "pvtk=tok%2Een");
  }
}

TEST_F(DanmuTest, AddSendsTheWholeTimeAfter2038) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{2147483647, "2147483647"}, {2147483653, "2147483653"}, {4102444800, "4102444800"}};
  plain_.on("/add", Reply::json(R"({"code":1})"));
  for (const auto& c : cases) {
    api_.set_wall_clock([&] { return std::chrono::system_clock::time_point(std::chrono::seconds(c.seconds)); });
    EXPECT_EQ(add(L"x", "{\"size\":25}"), "success");
    const auto pairs = decode_pairs(requests_to("/add").back().body);
    EXPECT_EQ(value_of(pairs, "time"), c.text);
    EXPECT_EQ(value_of(pairs, "propertis"), "{\"size\":25}");
    EXPECT_EQ(value_of(pairs, "sign"), openssl_hex_md5(test_key("danmu_sign_key") + c.text + "uid1iid1x", false));
  }
}

TEST_F(DanmuTest, AddKeepsItsCookieOnTheRepeatOfAResetAttempt) {
  PalvoOpenApi api(2, 60);
  plain_.on_sequence("/add", {Reply::reset_connection(), Reply::json(R"({"code":1})")});
  std::string got;
  api.openapi_danmu_add("i", "u", 1, "", L"x", "t k", [&](const char* text) { got = text != nullptr ? text : ""; });
  EXPECT_EQ(got, "success");
  const auto requests = requests_to("/add");
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_EQ(request.header("Cookie"), "pvtk=t%20k");
  EXPECT_EQ(requests[0].body, requests[1].body);
}

// The add's cookie, content and signature stay with the bullet-comment host: sent on by a 307 to
// another port or to another name for the host, they are not followed there and the add reports
// that nothing came back.
TEST_F(DanmuTest, AddRedirectedToAnotherOriginSendsNothingThere) {
  HttpTestServer elsewhere;
  elsewhere.on("/add", Reply::json(R"({"code":1})"));
  plain_.on("/landing", Reply::json(R"({"code":1})"));
  for (const std::string& location :
       {elsewhere.url("/add"), "http://localhost:" + std::to_string(plain_.port()) + "/landing"}) {
    SCOPED_TRACE(location);
    plain_.on("/add", Reply::redirect(location, 307));
    EXPECT_EQ(add(L"x"), "<null>");
    ASSERT_FALSE(requests_to("/add").empty());
    EXPECT_TRUE(requests_to("/add").back().has_header("Cookie"));
  }
  EXPECT_TRUE(requests_to("/landing").empty());
  EXPECT_EQ(elsewhere.connection_count(), 0);
}

TEST_F(DanmuTest, AddWithoutItsKeySendsNothingAndCallsBackNull) {
  write_services(false);
  plain_.on("/add", Reply::json(R"({"code":1})"));
  EXPECT_EQ(add(L"x"), "<null>");
  EXPECT_EQ(plain_.request_count(), 0u);
}

TEST_F(DanmuTest, AddWithoutACallbackStillPosts) {
  plain_.on("/add", Reply::json(R"({"code":1})"));
  api_.openapi_danmu_add("i", "u", 1, "", L"x", "t", nullptr);
  EXPECT_EQ(requests_to("/add").size(), 1u);
}

}  // namespace
}  // namespace palvo::test
