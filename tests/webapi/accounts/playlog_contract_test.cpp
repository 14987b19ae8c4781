// Play-log operations: their contract rows, and who a request names as its user.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

oa_users_playlog_get_param playlog_request(const std::string& start_time, const std::string& end_time,
                                           const std::string& category) {
  oa_users_playlog_get_param param;
  param.client_id = kOdd + "c";
  param.user_id = kOdd + "u";
  param.user_type = kOdd + "t";
  param.category = category;
  param.start_time = start_time;
  param.end_time = end_time;
  param.page = "2";
  param.count = kOdd + "n";
  return param;
}

// The play log's user type is the request's on every path, failures included.
void expect_request_user_type(const Outcome& out, int code) {
  const auto& record = *static_cast<const oa_users_playlog_get*>(out.record.get());
  EXPECT_EQ(record.header.code, code);
  EXPECT_EQ(record.user_type, kOdd + "t");
  ASSERT_EQ(out.payloads.size(), 1u);
  EXPECT_EQ(boost::any_cast<oa_users_playlog_get>(out.payloads[0]).user_type, kOdd + "t") << "set before completion";
}

const std::string kPlaylogTarget =
    "/v2/users/playlog/get.json?client_id=" + kEnc + "c&user_type=" + kEnc + "t&user_id=" + kEnc + "u&start_time=";

const Row kRows[] = {
    Row::of<oa_users_playlog_get>("users_playlog_get",
                                  [](PalvoOpenApi& api, oa_users_playlog_get* r, OpenApiCallback cb) {
                                    api.openapi_users_playlog_get(playlog_request(kOdd + "s", kOdd + "e", kOdd), r, cb);
                                  })
        .get(kWebApiHost,
             kPlaylogTarget + kEnc + "s&page=2&count=" + kEnc + "n&end_time=" + kEnc + "e&category=" + kEnc)
        .good(R"({"total":2,"page":"1","count":"20","data":[
                   {"videoid":"v1","title":"T","streamtypes":["hd","sd"],"show_next_id":"n1","hd":3},
                   {"videoid":"v2","streamtypes":[]}, {"videoid":"v3"}]})",
              [](const oa_users_playlog_get& r) {
                EXPECT_EQ(r.total, "2");
                EXPECT_EQ(r.page, "1");
                EXPECT_EQ(r.count, "20");
                EXPECT_EQ(r.user_type, kOdd + "t");
                ASSERT_EQ(r.data.size(), 3u);
                EXPECT_EQ(r.data[0].videoid, "v1");
                EXPECT_EQ(r.data[0].title, "T");
                EXPECT_EQ(r.data[0].hd, "3");
                EXPECT_EQ(r.data[0].show_next_id, "n1");
                EXPECT_EQ(r.data[0].streamtypes, (std::vector<std::string>{"hd", "sd"}));
                EXPECT_TRUE(r.data[1].streamtypes.empty());
                EXPECT_TRUE(r.data[2].streamtypes.empty());
              })
        .bad(R"({"total":"1","data":{"x":{"videoid":"v1"}}})", ReadFailure::drop_cached)
        .on_failure(expect_request_user_type),
    Row::of<oa_users_playlog_get>("users_playlog_get_without_times_and_category",
                                  [](PalvoOpenApi& api, oa_users_playlog_get* r, OpenApiCallback cb) {
                                    api.openapi_users_playlog_get(playlog_request("", "", ""), r, cb);
                                  })
        .get(kWebApiHost, kPlaylogTarget + "&page=2&count=" + kEnc + "n")
        .good(R"({"total":"0"})",
              [](const oa_users_playlog_get& r) {
                EXPECT_EQ(r.total, "0");
                EXPECT_TRUE(r.data.empty());
                EXPECT_EQ(r.user_type, kOdd + "t");
              })
        .bad(R"({"total":["0"]})", ReadFailure::drop_cached)
        .on_failure(expect_request_user_type),
    Row::of<oa_users_playlog_delete>("users_playlog_delete",
                                     [](PalvoOpenApi& api, oa_users_playlog_delete* r, OpenApiCallback cb) {
                                       api.openapi_users_playlog_delete(kOdd + "u", r, cb, kOdd + "t", kOdd);
                                     })
        .get(kWebApiHost,
             "/v2/users/playlog/delete.json?" + kClient + "&user_type=" + kEnc + "t&user_id=" + kEnc + "u&data=" + kEnc)
        .good(R"({"error":"0","delete":"1","cost":0.5})",
              [](const oa_users_playlog_delete& r) {
                EXPECT_EQ(r.error, "0");
                EXPECT_EQ(r.delete_, "1");
                EXPECT_EQ(r.cost, "0.5");
              })
        .bad(R"({"error":{"code":0,"type":"none"},"delete":"1"})", ReadFailure::drop_cached),
    Row::of<oa_users_playlog_push>("users_playlog_push",
                                   [](PalvoOpenApi& api, oa_users_playlog_push* r, OpenApiCallback cb) {
                                     api.openapi_users_playlog_push(kOdd, r, cb, "web", "");
                                   })
        .get(kWebApiHost, "/v2/users/playlog/push.json?" + kClient + "&user_type=web&user_id=" + kEnc)
        .good(R"({"error":0,"affect":"1","cost":"2","size":3})",
              [](const oa_users_playlog_push& r) {
                EXPECT_EQ(r.error, "0");
                EXPECT_EQ(r.affect, "1");
                EXPECT_EQ(r.cost, "2");
                EXPECT_EQ(r.size, "3");
              })
        .bad(R"({"error":"0","affect":[1]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(Playlog, OperationContract, ::testing::ValuesIn(kRows), RowName());

using PlaylogTest = AccountFixture;

// Only the exact guest type "guid" sends the device id in place of the user id, in every play-log
// request.
TEST_F(PlaylogTest, OnlyTheExactGuestTypeIsKnownByTheDevice) {
  using Call = std::function<void(PalvoOpenApi&, const std::string& user_type)>;
  const struct {
    const char* path;
    Call call;
  } operations[] = {
      {"/v2/users/playlog/get.json",
       [](PalvoOpenApi& api, const std::string& user_type) {
         oa_users_playlog_get_param param;
         param.user_id = "u-42";
         param.user_type = user_type;
         oa_users_playlog_get record;
         api.openapi_users_playlog_get(param, &record, nullptr);
       }},
      {"/v2/users/playlog/delete.json",
       [](PalvoOpenApi& api, const std::string& user_type) {
         oa_users_playlog_delete record;
         api.openapi_users_playlog_delete("u-42", &record, nullptr, user_type, "");
       }},
      {"/v2/users/playlog/push.json",
       [](PalvoOpenApi& api, const std::string& user_type) {
         oa_users_playlog_push record;
         api.openapi_users_playlog_push("u-42", &record, nullptr, user_type, "d");
       }},
  };
  const std::string device = api_.device_id();
  ASSERT_EQ(device.size(), 40u);
  const struct {
    const char* user_type;
    bool guest;
  } types[] = {{"guid", true}, {"GUID", false}, {"guid ", false}, {"web", false}};
  for (const auto& op : operations) {
    reply(op.path, R"({"total":"0","error":"0"})");
    for (const auto& type : types) {
      op.call(api_, type.user_type);
      const auto pairs = last_pairs();
      EXPECT_EQ(value_of(pairs, "user_type"), type.user_type) << op.path;
      EXPECT_EQ(value_of(pairs, "user_id"), type.guest ? device : "u-42") << op.path << " " << type.user_type;
    }
  }
}

// A deletion reads "error", "delete", "cost" and a push "error", "affect", "cost", "size": a value
// that does not fit leaves every member read after it as it was ("old"), whatever the order the
// members are declared in.
TEST_F(PlaylogTest, ChangesAreReadInTheirReplysOrder) {
  using Read = std::function<std::vector<std::string>(PalvoOpenApi&, int& code)>;
  const Read deletion = [](PalvoOpenApi& api, int& code) {
    oa_users_playlog_delete r;
    r.error = r.cost = r.delete_ = "old";
    api.openapi_users_playlog_delete("u", &r, nullptr, "web", "");
    code = r.header.code;
    return std::vector<std::string>{r.error, r.delete_, r.cost};
  };
  const Read push = [](PalvoOpenApi& api, int& code) {
    oa_users_playlog_push r;
    r.error = r.cost = r.size = r.affect = "old";
    api.openapi_users_playlog_push("u", &r, nullptr, "web", "");
    code = r.header.code;
    return std::vector<std::string>{r.error, r.affect, r.cost, r.size};
  };
  const struct {
    const char* path;
    const Read* read;
    const char* reply;
    std::vector<std::string> members;  // in reading order
  } cases[] = {
      {"/v2/users/playlog/delete.json", &deletion, R"({"error":"e","delete":{"n":1},"cost":"c"})", {"e", "old", "old"}},
      {"/v2/users/playlog/delete.json", &deletion, R"({"error":"e","delete":"d","cost":["c"]})", {"e", "d", "old"}},
      {"/v2/users/playlog/push.json", &push, R"({"error":"e","affect":[1],"cost":"c","size":"s"})",
       {"e", "old", "old", "old"}},
      {"/v2/users/playlog/push.json", &push, R"({"error":"e","affect":"a","cost":{"n":1},"size":"s"})",
       {"e", "a", "old", "old"}},
      {"/v2/users/playlog/push.json", &push, R"({"error":"e","affect":"a","cost":"c","size":[1]})",
       {"e", "a", "c", "old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(c.path, c.reply);
    int code = 0;
    EXPECT_EQ((*c.read)(api_, code), c.members);
    EXPECT_EQ(code, -3);
  }
}

}  // namespace
}  // namespace palvo::test
