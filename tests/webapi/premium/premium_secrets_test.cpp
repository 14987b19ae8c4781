// The keys, salt and secret the premium operations need: without them nothing is sent; with them
// no key, salt, secret or login value reaches a trace line or the log.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "framework/text/text_convert.h"
#include "tests/support/test_env.h"
#include "tests/webapi/premium/premium_fixture.h"

namespace palvo::test {
namespace {

// One call of an operation with a fresh record; returns the header codes its callback saw.
using Call = std::function<std::vector<int>(PalvoOpenApi&, const std::string& token)>;

template <class Record, class Invoke>
Call call_of(Invoke invoke) {
  return [invoke](PalvoOpenApi& api, const std::string& token) {
    Record record;
    std::vector<int> codes;
    invoke(api, token, &record,
           [&codes](boost::any value) { codes.push_back(boost::any_cast<Record>(value).header.code); });
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes.empty() || codes[0] == record.header.code);
    if (record.header.code == -2) {
      EXPECT_EQ(record.header.type, "Config");
      EXPECT_EQ(record.header.description, "MissingSetting");
    }
    return codes;
  };
}

const oa_get_operator_info& some_info() {
  static const oa_get_operator_info info = [] {
    oa_get_operator_info i;
    i.operator_type = "2";
    i.dial_acct = "acct";
    i.op_sign = "sign";
    i.task_id = "task";
    return i;
  }();
  return info;
}

// The operations that need a setting, with an empty timestamp so a speed-up would ask the clock.
const struct Operation {
  const char* name;
  const char* setting;
  Call call;
} kOperations[] = {
    {"premiums_account_mytickets", "webapi_client_secret",
     call_of<oa_premiums_account_mytickets>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_premiums_account_mytickets(token, r, 0, cb, 1, 1, 20);
     })},
    {"get_speed_up_state", "vip_sign_key",
     call_of<oa_get_speed_up_state>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_get_speed_up_state("", token, r, cb);
     })},
    {"get_operator_info", "vip_pub_key",
     call_of<oa_get_operator_info>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_get_operator_info("", token, r, cb);
     })},
    {"get_task_info", "vip_sign_key",
     call_of<oa_get_operator_info>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_get_task_info("", token, r, some_info(), cb);
     })},
    {"do_speed_up", "vip_sign_key",
     call_of<oa_do_speed_up>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_do_speed_up("", token, r, some_info(), cb);
     })},
    {"new_install", "activity_ticket_salt",
     call_of<oa_newuser_result>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_new_install("42", token, "", r, cb);
     })},
    {"get_reward", "activity_ticket_salt",
     call_of<oa_newuser_result>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
       api.openapi_get_reward("42", token, "", r, cb);
     })},
};

// The rest, which need no setting of their own but carry a login or a caller's secret.
const Call kOtherOperations[] = {
    call_of<oa_premiums_account_myinfo>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
      api.openapi_premiums_account_myinfo(token, r, cb);
    }),
    call_of<oa_premiums_consume_by_me>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
      api.openapi_premiums_consume_by_me(token, r, cb, "1", "20");
    }),
    call_of<oa_premiums_ticket_consume>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
      api.openapi_premiums_ticket_consume({"c0ffee", token, token + "-secret", "1", "2", "3", token}, r, cb);
    }),
    call_of<oa_pay_qrcode>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
      api.openapi_pay_qrcode(token, "1", "2", r, cb, "web");
    }),
    call_of<oa_member_services>([](PalvoOpenApi& api, const std::string& token, auto* r, auto cb) {
      api.openapi_member_services("1", token, r, cb, "1", "", "", "");
    }),
    call_of<oa_member_service_icons>(
        [](PalvoOpenApi& api, const std::string&, auto* r, auto cb) { api.openapi_member_service_icons("1", r, cb); }),
};

class PremiumSecretsTest : public PremiumFixture {
 protected:
  PremiumSecretsTest() {
    // Every path answers a reply that reads as success.
    for (auto* server : {&tls_, &plain_})
      for (const char* path :
           {"/v2/premiums/account/myinfo.json", "/v2/premiums/account/mytickets.json",
            "/v2/premiums/consume/by_me.json", "/v2/premiums/ticket/consume.json",
            "/v2/premiums/member/service/verify.json", "/v2/premiums/member/service/icon.json", "/user/crossauth",
            "/api/get_speed_up_state.html", "/api/get_operator_info.html", "/api/get_task_info.html",
            "/api/do_speed_up.html", "/ac/sign/zeb_new_install", "/ac/sign/zeb_get_reward"})
        server->on(path, Reply::json(R"({"errno":0,"total":"0"})"));
    plain_.on("/clock", Reply::text(200, "<html></html>"));
  }
  // The speed-up requests ask the clock of this test's own server.
  Settings clock() const { return {{"desktop_site_url", plain_.url("/clock")}}; }
};

TEST_F(PremiumSecretsTest, WithoutItsSettingNothingIsSentAndTheCallbackSeesTheLocalFailure) {
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    write_services({op.setting}, clock());
    const size_t before = tls_.request_count() + plain_.request_count();
    EXPECT_EQ(op.call(api_, "tok"), std::vector<int>{-2});
    EXPECT_EQ(tls_.request_count() + plain_.request_count(), before) << "not even the clock is asked";
    // With the setting back, the same call goes out (and asks the clock first when it signs).
    write_services({}, clock());
    EXPECT_EQ(op.call(api_, "tok"), std::vector<int>{0});
    EXPECT_GT(tls_.request_count() + plain_.request_count(), before);
  }
}

TEST_F(PremiumSecretsTest, NoKeySaltSecretOrLoginReachesATraceOrTheLog) {
  write_services({}, clock());
  const std::string token = "Tok3nValue.For-Login";
  auto* log = qx::common::Log_Manager::instance();
  log->configure(qx::common::Log_Manager::DEBUGER, 0, 0xF);
  TraceCapture capture;
  for (const auto& op : kOperations) EXPECT_EQ(op.call(api_, token), std::vector<int>{0}) << op.name;
  for (const auto& call : kOtherOperations) EXPECT_EQ(call(api_, token), std::vector<int>{0});
  log->configure(0, 0, 0);
  const std::string text = capture.text();
  for (const char* path : {"mytickets.json", "ticket/consume.json", "crossauth", "do_speed_up.html", "zeb_get_reward"})
    EXPECT_NE(text.find(path), std::string::npos) << path << " was traced";
  std::vector<std::string> secrets{token, qx::utils::url_encode(token, false), token + "-secret"};
  for (const char* setting : {"webapi_client_secret", "vip_pub_key", "vip_sign_key", "activity_ticket_salt"})
    secrets.push_back(test_key(setting));
  for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

}  // namespace
}  // namespace palvo::test
