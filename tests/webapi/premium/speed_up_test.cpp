// The signed speed-up requests: their bodies and signatures, the server's clock when no time is
// given, their replies, and the operator information they hand on.

#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/text/safe_convert.h"
#include "tests/webapi/premium/premium_fixture.h"

namespace palvo::test {
namespace {

const std::string kTimestamp = "1700000000";
const std::string kKeys = "&pub_key=" + test_key("vip_pub_key") + "&sign_type=MD5";

oa_get_operator_info info_of(const std::string& operator_type, const std::string& dial_acct,
                             const std::string& op_sign = "", const std::string& task_id = "") {
  oa_get_operator_info info;
  info.operator_type = operator_type;
  info.dial_acct = dial_acct;
  info.op_sign = op_sign;
  info.task_id = task_id;
  return info;
}

class SpeedUpTest : public PremiumFixture {
 protected:
  SpeedUpTest() {
    for (const char* path : {"/api/get_speed_up_state.html", "/api/get_operator_info.html", "/api/get_task_info.html",
                             "/api/do_speed_up.html"})
      plain_.on(path, Reply::json(R"({"error":0,"error_type":0})"));
  }

  // The one body that reached `path`.
  std::string only_raw_body_to(const std::string& path) const {
    const auto requests = requests_to(plain_, path);
    EXPECT_EQ(requests.size(), 1u) << path;
    return requests.empty() ? std::string() : requests[0].body;
  }

  // The timestamp of the state request, with `timestamp` given as "".
  int64_t state_time_with_the_servers_clock() {
    oa_get_speed_up_state state;
    api_.openapi_get_speed_up_state("", "", &state, nullptr);
    EXPECT_EQ(state.header.code, 0);
    const std::string sent = value_of(only_body_to(plain_, "/api/get_speed_up_state.html"), "timestamp");
    EXPECT_EQ(sent, std::to_string(qx::utils::to_int64_or_zero(sent))) << "a whole decimal number";
    return qx::utils::to_int64_or_zero(sent);
  }
};

TEST_F(SpeedUpTest, BodiesHoldTheirValuesInKeyOrderAndAreSignedAsSent) {
  const std::string long_sign(300, 's');
  const struct {
    const char* name;
    std::function<void(PalvoOpenApi&)> call;
    std::string path;
    std::string signed_text;  // the body before "&sign="
  } cases[] = {
      {"state without uid",
       [](PalvoOpenApi& api) {
         oa_get_speed_up_state r;
         api.openapi_get_speed_up_state(kTimestamp, "", &r, nullptr);
       },
       "/api/get_speed_up_state.html", "api_version=1.0" + kKeys + "&timestamp=" + kTimestamp},
      {"state with uid",
       [](PalvoOpenApi& api) {
         oa_get_speed_up_state r;
         api.openapi_get_speed_up_state(kTimestamp, "42", &r, nullptr);
       },
       "/api/get_speed_up_state.html", "api_version=1.0" + kKeys + "&timestamp=" + kTimestamp + "&uid=42"},
      {"operator information with uid",
       [](PalvoOpenApi& api) {
         oa_get_operator_info r;
         api.openapi_get_operator_info(kTimestamp, "42", &r, nullptr);
       },
       "/api/get_operator_info.html", "api_version=1.0" + kKeys + "&timestamp=" + kTimestamp + "&uid=42"},
      {"speed-up of a dial-up line",
       [](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kTimestamp, "42", &r, info_of("2", "abc", "os", "t1"), nullptr);
       },
       "/api/do_speed_up.html",
       "api_version=1.0&dial_acct=abc&op_sign=os&operator_type=2" + kKeys + "&task_id=t1&timestamp=" + kTimestamp +
           "&uid=42"},
      {"speed-up of another operator",
       [](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kTimestamp, "", &r, info_of("1", "abc"), nullptr);
       },
       "/api/do_speed_up.html", "api_version=1.0&operator_type=1" + kKeys + "&timestamp=" + kTimestamp},
      {"speed-up of a dial-up line without its account",
       [](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kTimestamp, "", &r, info_of("2", ""), nullptr);
       },
       "/api/do_speed_up.html", "api_version=1.0&operator_type=2" + kKeys + "&timestamp=" + kTimestamp},
      {"speed-up of an operator \" 2\"",
       [](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kTimestamp, "", &r, info_of(" 2", "abc"), nullptr);
       },
       "/api/do_speed_up.html", "api_version=1.0&operator_type=%202" + kKeys + "&timestamp=" + kTimestamp},
      {"task information of an empty information",
       [](PalvoOpenApi& api) {
         oa_get_operator_info r;
         api.openapi_get_task_info(kTimestamp, "", &r, oa_get_operator_info(), nullptr);
       },
       "/api/get_task_info.html", "api_version=1.0" + kKeys + "&task_type=operator_info&timestamp=" + kTimestamp},
      {"task information of a dial-up line",
       [](PalvoOpenApi& api) {
         oa_get_operator_info r;
         api.openapi_get_task_info(kTimestamp, "", &r, info_of("2", "abc", "os", "t1"), nullptr);
       },
       "/api/get_task_info.html",
       "api_version=1.0&op_sign=os" + kKeys + "&task_id=t1&task_type=operator_info&timestamp=" + kTimestamp},
      {"speed-up with a 300-byte op_sign",
       [long_sign](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kTimestamp, "42", &r, info_of("1", "", long_sign, "t1"), nullptr);
       },
       "/api/do_speed_up.html",
       "api_version=1.0&op_sign=" + long_sign + "&operator_type=1" + kKeys + "&task_id=t1&timestamp=" + kTimestamp +
           "&uid=42"},
      {"values that need escaping",
       [](PalvoOpenApi& api) {
         oa_do_speed_up r;
         api.openapi_do_speed_up(kOddValue, kOddValue, &r, info_of("2", kOddValue, kOddValue, kOddValue), nullptr);
       },
       "/api/do_speed_up.html",
       "api_version=1.0&dial_acct=" + kOddValueEncoded + "&op_sign=" + kOddValueEncoded + "&operator_type=2" + kKeys +
           "&task_id=" + kOddValueEncoded + "&timestamp=" + kOddValueEncoded + "&uid=" + kOddValueEncoded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer& vip = plain_;
    const size_t before = requests_to(vip, c.path).size();
    c.call(api_);
    const auto requests = requests_to(vip, c.path);
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().body,
              c.signed_text + "&sign=" + openssl_hex_hmac_md5(c.signed_text, test_key("vip_sign_key"), false));
  }
  EXPECT_EQ(plain_.request_count(), std::size(cases)) << "no request besides the signed ones";
}

std::string http_date(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

TEST_F(SpeedUpTest, WithoutATimestampTheServersClockIsAskedFirst) {
  write_services({}, {{"desktop_site_url", plain_.url("/clock")}});
  std::atomic<int64_t> clock_local{0};
  plain_.on_request("/clock", [&clock_local](const RecordedRequest&) {
    const int64_t now = std::time(nullptr);
    clock_local = now;
    return Reply::text(200, "<html></html>").with_date(http_date(now + 3600));
  });
  const int64_t sent = state_time_with_the_servers_clock();
  const int64_t after = std::time(nullptr);
  const auto requests = plain_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/clock");
  EXPECT_EQ(requests[1].path, "/api/get_speed_up_state.html");
  // The clock's time plus the seconds that passed on our clock since it answered.
  EXPECT_GE(sent, clock_local + 3600);
  EXPECT_LE(sent, after + 3600);
}

TEST_F(SpeedUpTest, AClockThatCannotBeAskedGivesTheLocalTime) {
  ClosedPort closed;
  write_services({}, {{"desktop_site_url", closed.url("/")}});
  const int64_t before = std::time(nullptr);
  const int64_t sent = state_time_with_the_servers_clock();
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, static_cast<int64_t>(std::time(nullptr)));
}

// A clock far ahead gives the largest offset: the sum with the local time does not wrap.
TEST_F(SpeedUpTest, AClockFarAheadDoesNotWrapTheTime) {
  write_services({}, {{"desktop_site_url", plain_.url("/clock")}});
  plain_.on("/clock", Reply::text(200, "<html></html>").with_date("Fri, 01 Jan 2100 00:00:00 GMT"));
  const int64_t before = std::time(nullptr);
  const int64_t sent = state_time_with_the_servers_clock();
  EXPECT_GE(sent, before + INT_MAX);
  EXPECT_LE(sent, static_cast<int64_t>(std::time(nullptr)) + INT_MAX);
}

TEST_F(SpeedUpTest, TheServicesVerdictIsReadIntoTheRecordWithoutACode) {
  const struct {
    const char* reply;
    int code;
    int error, error_type;
    const char* msg;
    const char* state;  // "old": not reached
  } cases[] = {
      {R"({"error":1,"error_type":2,"msg":"busy"})", 0, 1, 2, "busy", ""},
      {R"({"error":"1","error_type":2,"msg":"busy","result":{"state":"s"}})", -3, 9, 9, "old", "old"},
      {R"({"error":1,"error_type":2,"msg":"busy","result":"s"})", -3, 1, 2, "busy", "old"},
      {R"({"error":1.9,"error_type":true,"msg":7,"result":null})", 0, 1, 1, "7", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    plain_.on("/api/get_speed_up_state.html", Reply::json(c.reply));
    oa_get_speed_up_state r;
    r.error = r.error_type = 9;
    r.msg = r.state = r.speedup_ip = r.speedup_widths = "old";
    int calls = 0;
    api_.openapi_get_speed_up_state(kTimestamp, "", &r, [&calls](boost::any) { ++calls; });
    EXPECT_EQ(r.header.code, c.code);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.error_type, c.error_type);
    EXPECT_EQ(r.msg, c.msg);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.speedup_ip, c.state);
    EXPECT_EQ(r.speedup_widths, c.state);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(SpeedUpTest, TaskInformationKeepsTheOperatorTypeOfItsInput) {
  const std::string reply_ok = R"({"error":0,"error_type":0,"result":{"operator_type":"9","op_sign":"new sign",
                                   "dial_acct":"new acct","band_widths":"new bw","task_id":"new task"}})";
  const std::string reply_bad = R"({"error":0,"error_type":0,"result":{"op_sign":"new sign","dial_acct":{}}})";
  const auto old_record = [] {
    oa_get_operator_info r = info_of("old", "old acct", "old sign", "old task");
    r.band_widths = r.cur_widths = r.ip = r.port = "old";
    return r;
  };
  const struct {
    const char* name;
    bool info_is_result;
    const std::string* reply;
    int code;
    const char* operator_type;
    const char* dial_acct;
  } cases[] = {
      {"another record", false, &reply_ok, 0, "1", "new acct"},
      {"the same record", true, &reply_ok, 0, "old", "new acct"},
      {"another record, reading failed", false, &reply_bad, -3, "old", "old acct"},
      {"the same record, reading failed", true, &reply_bad, -3, "old", "old acct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plain_.on("/api/get_task_info.html", Reply::json(*c.reply));
    oa_get_operator_info result = old_record();
    const oa_get_operator_info other = info_of("1", "", "input sign", "input task");
    const oa_get_operator_info& info = c.info_is_result ? result : other;
    const size_t before = requests_to(plain_, "/api/get_task_info.html").size();
    api_.openapi_get_task_info(kTimestamp, "", &result, info, nullptr);
    const auto requests = requests_to(plain_, "/api/get_task_info.html");
    ASSERT_EQ(requests.size(), before + 1);
    const auto body = decode_pairs(requests.back().body);
    EXPECT_EQ(value_of(body, "op_sign"), c.info_is_result ? "old sign" : "input sign") << "sent before it was read";
    EXPECT_EQ(value_of(body, "task_id"), c.info_is_result ? "old task" : "input task");
    EXPECT_EQ(result.header.code, c.code);
    EXPECT_EQ(result.operator_type, c.operator_type);
    EXPECT_EQ(result.op_sign, "new sign");
    EXPECT_EQ(result.dial_acct, c.dial_acct);
    EXPECT_EQ(result.task_id, "old task") << "not refreshed";
    EXPECT_EQ(result.cur_widths, "old");
    EXPECT_EQ(result.ip, "old");
    EXPECT_EQ(result.port, "old");
  }
}

}  // namespace
}  // namespace palvo::test
