// Bullet-comment operations: one contract row each. Their callbacks are typed; each row puts what
// its callback got into a boost::any (an empty one for a null pointer).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kDanmuHost;
using qx::utils::kDanmuSisterHost;

constexpr int kContext = 9;
const std::string kTime = "1700000000";
const std::wstring kContent = L"a b\u00e9\u4e2d";
const std::string kContentUtf8 = "a b\xC3\xA9\xE4\xB8\xAD";

// What a bullet-comment callback gets when the transport reports a failure: null when the reply
// does not parse (a closed port, a text that is not JSON), else what the parsed reply holds.
std::function<void(const Outcome&, int)> null_unless_parsed(std::function<void(const boost::any&)> parsed) {
  return [parsed](const Outcome& out, int code) {
    ASSERT_EQ(out.payloads.size(), 1u) << code;
    if (code == 7 || code == -1)
      EXPECT_TRUE(out.payloads[0].empty()) << code;
    else
      parsed(out.payloads[0]);
  };
}

void expect_profile(const boost::any& payload, bool enable, bool hidden, bool shut_up) {
  const danmu_profile* profile = boost::any_cast<danmu_profile>(&payload);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->danmu_enable, enable);
  EXPECT_EQ(profile->danmu_hidden, hidden);
  EXPECT_EQ(profile->user_shut_up, shut_up);
  EXPECT_EQ(profile->context, kContext);
}

void expect_text(const boost::any& payload, const std::string& text) {
  const std::string* got = boost::any_cast<std::string>(&payload);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, text);
}

std::string danmu_signature(const std::string&) {
  return openssl_hex_md5(test_key("danmu_sign_key") + kTime + kOddValue + kOddValue + kContentUtf8, false);
}

const Row kRows[] = {
    Row::plain("danmu_profile",
               [](PalvoOpenApi& api, OpenApiCallback cb) {
                 std::function<void(danmu_profile*)> typed;
                 if (cb) typed = [cb](danmu_profile* p) { cb(p ? boost::any(*p) : boost::any()); };
                 api.openapi_danmu_profile(kOddValue, kOddValue, kOddValue, kOddValue, kOddValue, kContext, typed);
               })
        .get(kDanmuHost, "/profile?iid=" + kOddValueEncoded + "&ouid=" + kOddValueEncoded + "&cid=" + kOddValueEncoded +
                             "&uid=" + kOddValueEncoded + "&aid=" + kOddValueEncoded + "&ct=4002")
        .good_payload(R"({"danmu_enable":true,"danmu_hidden":1,"user_shut_up":false})",
                      [](const Outcome&, boost::any& payload) { expect_profile(payload, true, true, false); })
        .bad(R"({"danmu_enable":"maybe","danmu_hidden":[]})", ReadFailure::ignore)
        .on_failure(null_unless_parsed([](const boost::any& payload) { expect_profile(payload, false, false, false); }))
        .empty_callback_throws()
        .reads_failed_replies(),
    Row::plain("danmu_list",
               [](PalvoOpenApi& api, OpenApiCallback cb) {
                 std::function<void(std::vector<danmu_item>*)> typed;
                 if (cb) typed = [cb](std::vector<danmu_item>* p) { cb(p ? boost::any(*p) : boost::any()); };
                 api.openapi_danmu_list(kOddValue, kOddValue, -7, typed);
               })
        .get(kDanmuHost, "/list?iid=" + kOddValueEncoded + "&mat=-7&mcount=1&ct=4002&count=200")
        .good_payload(R"({"result":[{"id":"d1","iid":"i","uid":"u","playat":"30","likes":2,"mat":"1","content":"c",
                                     "propertis":"{\"size\":25,\"pos\":3,\"color\":16777215,\"alpha\":1}"}]})",
                      [](const Outcome&, boost::any& payload) {
                        const auto* items = boost::any_cast<std::vector<danmu_item>>(&payload);
                        ASSERT_NE(items, nullptr);
                        ASSERT_EQ(items->size(), 1u);
                        const danmu_item& d = (*items)[0];
                        EXPECT_EQ(d.caller_tag, kOddValue);
                        EXPECT_EQ(std::vector<std::string>({d.id, d.iid, d.uid, d.content}),
                                  std::vector<std::string>({"d1", "i", "u", "c"}));
                        EXPECT_EQ(std::vector<int64_t>({d.playat, d.likes, d.mat, d.size, d.pos, d.color, d.alpha}),
                                  std::vector<int64_t>({30, 2, 1, 25, 3, 16777215, 1}));
                      })
        .bad(R"({"result":{"id":"not a list"}})", ReadFailure::ignore)
        .on_failure(null_unless_parsed([](const boost::any& payload) { EXPECT_TRUE(payload.empty()); }))
        .empty_callback_sends_nothing()
        .reads_failed_replies(),
    Row::plain("danmu_add",
               [](PalvoOpenApi& api, OpenApiCallback cb) {
                 std::function<void(const char*)> typed;
                 if (cb) typed = [cb](const char* p) { cb(p ? boost::any(std::string(p)) : boost::any()); };
                 api.set_wall_clock([] { return std::chrono::system_clock::from_time_t(1700000000); });
                 api.openapi_danmu_add(kOddValue, kOddValue, -7, kOddValue, kContent, kOddValue, typed);
               })
        .post(kDanmuHost, "/add",
              "ver=1&iid=" + kOddValueEncoded + "&uid=" + kOddValueEncoded + "&playat=-7&propertis=" +
                  kOddValueEncoded + "&content=a%20b%C3%A9%E4%B8%AD&type=1&lid=0&sign={sign}&ct=4002&time=" + kTime)
        .signed_by(danmu_signature)
        .cookie("pvtk=" + kOddValueEncoded)
        .good_payload(R"({"code":1})", [](const Outcome&, boost::any& payload) { expect_text(payload, "success"); })
        .bad(R"({"code":{"x":1}})", ReadFailure::ignore)
        .on_failure(null_unless_parsed([](const boost::any& payload) { expect_text(payload, "faild"); }))
        .reads_failed_replies(),
    Row::plain("danmu_like", [](PalvoOpenApi& api, OpenApiCallback) { api.openapi_danmu_like(kOddValue); })
        .get(kDanmuSisterHost, "/pool/like?dmId=" + kOddValueEncoded)
        .payload(Payload::none)
        .good_payload(R"({"code":1})", nullptr)
        .bad(R"({"code":[]})", ReadFailure::ignore)
        .on_failure([](const Outcome& out, int) { EXPECT_TRUE(out.payloads.empty()); }),
};

INSTANTIATE_TEST_SUITE_P(Danmu, OperationContract, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace palvo::test
