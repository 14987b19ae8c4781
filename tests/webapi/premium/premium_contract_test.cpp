// Premium account, ticket and payment, member-service, speed-up and reward operations: one
// contract row each (two for the QR code, with and without the passport's cross
// authentication).

#include <string>

#include <gtest/gtest.h>

#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kActivityHost;
using qx::utils::kPassportHost;
using qx::utils::kPremiumApiHost;
using qx::utils::kVipHost;
using qx::utils::kWebApiHost;

const std::string kClientIdPair = "client_id=3f9d0a6c7e21b4c8";
const std::string kTimestamp = "1700000000";

// A text escaped once more, as the value of a value.
std::string escaped_again(const std::string& escaped) {
  std::string out;
  for (char c : escaped) out += c == '%' ? std::string("%25") : std::string(1, c);
  return out;
}

std::string vip_signature(const std::string& text) {
  return openssl_hex_hmac_md5(text, test_key("vip_sign_key"), false);
}

// The reward ticket of the body before it: MD5 of "<dev_id>_<uid>_<salt>".
std::string reward_ticket(const std::string& text) {
  std::string uid, device;
  for (const auto& [key, value] : decode_pairs(text)) {
    if (key == "uid") uid = value;
    if (key == "dev_id") device = value;
  }
  return openssl_hex_md5(device + "_" + uid + "_" + test_key("activity_ticket_salt"), false);
}

// What the task information and the speed-up request send of an operator information.
const oa_get_operator_info& dial_up_info() {
  static const oa_get_operator_info info = [] {
    oa_get_operator_info i;
    i.operator_type = "2";
    i.dial_acct = kOddValue;
    i.op_sign = kOddValue;
    i.task_id = kOddValue;
    return i;
  }();
  return info;
}

const std::string kSpeedUpTail = "&pub_key=" + test_key("vip_pub_key") + "&sign_type=MD5";

const Row kRows[] = {
    Row::of<oa_premiums_account_myinfo>("premiums_account_myinfo",
                                        [](PalvoOpenApi& api, oa_premiums_account_myinfo* r, OpenApiCallback cb) {
                                          api.openapi_premiums_account_myinfo(kOddValue, r, cb);
                                        })
        .post(kWebApiHost, "/v2/premiums/account/myinfo.json", kClientIdPair + "&access_token=" + kOddValueEncoded)
        .good(R"({"id":7,"name":"me","balance":"12.50","is_ever_vip":true,
                  "level":[{"no":"1","name":"gold","starttime":"s","endtime":"e","remain_seconds":60}]})",
              [](const oa_premiums_account_myinfo& r) {
                EXPECT_EQ(r.id, 7);
                EXPECT_EQ(r.name, "me");
                EXPECT_EQ(r.balance, "12.50");
                EXPECT_TRUE(r.is_ever_vip);
                ASSERT_EQ(r.level.size(), 1u);
                EXPECT_EQ(r.level[0].no, "1");
                EXPECT_EQ(r.level[0].name, "gold");
                EXPECT_EQ(r.level[0].starttime, "s");
                EXPECT_EQ(r.level[0].endtime, "e");
                EXPECT_EQ(r.level[0].remain_seconds, 60);
              })
        .bad(R"({"id":7,"level":["gold"]})", ReadFailure::drop_cached),
    Row::of<oa_premiums_account_mytickets>("premiums_account_mytickets",
                                           [](PalvoOpenApi& api, oa_premiums_account_mytickets* r, OpenApiCallback cb) {
                                             api.openapi_premiums_account_mytickets(kOddValue, r, 0, cb, 1, 1, 20);
                                           })
        .post(kWebApiHost, "/v2/premiums/account/mytickets.json",
              kClientIdPair + "&client_secret=" + test_key("webapi_client_secret") +
                  "&access_token=" + kOddValueEncoded + "&state=0&type=1&page=1&count=20")
        .good(R"({"total":"1","tickets":[{"code":"code","state":"state","type":"type","starttime":"starttime",
                  "endtime":"endtime","desc":"desc","used_user_id":"used_user_id","used_time":"used_time"}]})",
              [](const oa_premiums_account_mytickets& r) {
                EXPECT_EQ(r.total, "1");
                ASSERT_EQ(r.tickets.size(), 1u);
                expect_own_names(r.tickets[0], KeyedTexts<oa_premiums_account_mytickets_item>{
                                                   {"code", &oa_premiums_account_mytickets_item::code},
                                                   {"state", &oa_premiums_account_mytickets_item::state},
                                                   {"type", &oa_premiums_account_mytickets_item::type},
                                                   {"starttime", &oa_premiums_account_mytickets_item::starttime},
                                                   {"endtime", &oa_premiums_account_mytickets_item::endtime},
                                                   {"desc", &oa_premiums_account_mytickets_item::desc},
                                                   {"used_user_id", &oa_premiums_account_mytickets_item::used_user_id},
                                                   {"used_time", &oa_premiums_account_mytickets_item::used_time}});
              })
        .bad(R"({"total":"1","tickets":{"a":{"code":"c"}}})", ReadFailure::drop_cached),
    Row::of<oa_premiums_consume_by_me>("premiums_consume_by_me",
                                       [](PalvoOpenApi& api, oa_premiums_consume_by_me* r, OpenApiCallback cb) {
                                         api.openapi_premiums_consume_by_me(kOddValue, r, cb, "2", kOddValue);
                                       })
        .post(kWebApiHost, "/v2/premiums/consume/by_me.json",
              kClientIdPair + "&access_token=" + kOddValueEncoded + "&page=2&count=" + kOddValueEncoded)
        .good(R"({"total":"1","page":"2","count":"20","premiums":[{"ps_id":"ps_id","ps_name":"ps_name",
                  "ps_type":"ps_type","price":"price","start_time":"start_time","end_time":"end_time",
                  "show":{"link":"link","play_link":"play_link","poster":"poster","thumbnail":"thumbnail"}}]})",
              [](const oa_premiums_consume_by_me& r) {
                using Item = oa_premiums_consume_by_me_item;
                using Show = oa_premiums_consume_by_me_show;
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.page, "2");
                EXPECT_EQ(r.count, "20");
                ASSERT_EQ(r.premiums.size(), 1u);
                expect_own_names(r.premiums[0], KeyedTexts<Item>{{"ps_id", &Item::ps_id},
                                                                 {"ps_name", &Item::ps_name},
                                                                 {"ps_type", &Item::ps_type},
                                                                 {"price", &Item::price},
                                                                 {"start_time", &Item::start_time},
                                                                 {"end_time", &Item::end_time}});
                expect_own_names(r.premiums[0].show, KeyedTexts<Show>{{"link", &Show::link},
                                                                      {"play_link", &Show::play_link},
                                                                      {"poster", &Show::poster},
                                                                      {"thumbnail", &Show::thumbnail}});
              })
        .bad(R"({"premiums":[{"ps_id":"1","show":["link"]}]})", ReadFailure::drop_cached),
    Row::of<oa_premiums_ticket_consume>("premiums_ticket_consume",
                                        [](PalvoOpenApi& api, oa_premiums_ticket_consume* r, OpenApiCallback cb) {
                                          oa_premiums_ticket_consume_param param{
                                              "c0ffee", kOddValue, kOddValue, kOddValue, "1", "2", kOddValue};
                                          api.openapi_premiums_ticket_consume(param, r, cb);
                                        })
        .post(kWebApiHost, "/v2/premiums/ticket/consume.json",
              "client_id=c0ffee&access_token=" + kOddValueEncoded + "&client_secret=" + kOddValueEncoded +
                  "&ps_id=" + kOddValueEncoded + "&ps_type=1&pay_type=2&ticket_code=" + kOddValueEncoded)
        .good(R"({"trade_id":"T-1"})", [](const oa_premiums_ticket_consume& r) { EXPECT_EQ(r.trade_id, "T-1"); })
        .bad(R"({"trade_id":["T-1"]})", ReadFailure::drop_cached),
    Row::of<oa_pay_qrcode>("pay_qrcode",
                           [](PalvoOpenApi& api, oa_pay_qrcode* r, OpenApiCallback cb) {
                             api.openapi_pay_qrcode("", kOddValue, "3", r, cb, kOddValue);
                           })
        .get(kPremiumApiHost,
             "/proxy/get_qrcode.json?pstype=3&psid=" + kOddValueEncoded + "&sources=" + kOddValueEncoded)
        .good(R"({"qrcode_url":"q.png","pay_url":"p"})",
              [](const oa_pay_qrcode& r) {
                EXPECT_EQ(r.qrcode_url, "q.png");
                EXPECT_EQ(r.pay_url, "p");
              })
        .bad(R"({"qrcode_url":{"x":1}})", ReadFailure::drop_cached),
    // The premium-API host is not pointed anywhere here: its default name goes into "url".
    Row::of<oa_pay_qrcode>("pay_qrcode_cross_auth",
                           [](PalvoOpenApi& api, oa_pay_qrcode* r, OpenApiCallback cb) {
                             api.openapi_pay_qrcode(kOddValue, kOddValue, "3", r, cb, kOddValue);
                           })
        .get(kPassportHost, "/user/crossauth?token=" + kOddValueEncoded +
                                "&url=https%3A%2F%2Fpremium-api.palvo.example%2Fproxy%2Fget_qrcode.json%3Fpstype%3D3"
                                "%26psid%3D" +
                                escaped_again(kOddValueEncoded) + "%26sources%3D" + escaped_again(kOddValueEncoded))
        .good(R"({"qrcode_url":"q.png","pay_url":"p"})",
              [](const oa_pay_qrcode& r) {
                EXPECT_EQ(r.qrcode_url, "q.png");
                EXPECT_EQ(r.pay_url, "p");
              })
        .bad(R"({"pay_url":["p"]})", ReadFailure::drop_cached),
    Row::of<oa_member_services>("member_services",
                                [](PalvoOpenApi& api, oa_member_services* r, OpenApiCallback cb) {
                                  api.openapi_member_services(kOddValue, kOddValue, r, cb, "1", kOddValue, kOddValue,
                                                              kOddValue);
                                })
        .post(kWebApiHost, "/v2/premiums/member/service/verify.json",
              kClientIdPair + "&access_token=" + kOddValueEncoded + "&serids=" + kOddValueEncoded +
                  "&is_wrt_log=1&odshow_id=" + kOddValueEncoded + "&device=" + kOddValueEncoded +
                  "&app=" + kOddValueEncoded)
        .good(R"({"result":[{"error":"0","serid":"7","type":"month","endtime":"2030"}]})",
              [](const oa_member_services& r) {
                ASSERT_EQ(r.result.size(), 1u);
                const auto& item = r.result.at("7");
                EXPECT_EQ(item.error, "0");
                EXPECT_EQ(item.serid, "7");
                EXPECT_EQ(item.type, "month");
                EXPECT_EQ(item.endtime, "2030");
              })
        .bad(R"({"result":[{"serid":"1"},5]})", ReadFailure::drop_cached),
    Row::of<oa_member_service_icons>("member_service_icons",
                                     [](PalvoOpenApi& api, oa_member_service_icons* r, OpenApiCallback cb) {
                                       api.openapi_member_service_icons(kOddValue, r, cb);
                                     })
        .post(kWebApiHost, "/v2/premiums/member/service/icon.json", kClientIdPair + "&serids=" + kOddValueEncoded)
        .good(R"({"result":[{"serid":"serid","name":"name","icon_low":"icon_low","icon_medium":"icon_medium",
                  "icon_high":"icon_high"}]})",
              [](const oa_member_service_icons& r) {
                using Item = oa_member_service_icons_item;
                ASSERT_EQ(r.result.count("serid"), 1u);
                expect_own_names(r.result.at("serid"), KeyedTexts<Item>{{"serid", &Item::serid},
                                                                        {"name", &Item::name},
                                                                        {"icon_low", &Item::icon_low},
                                                                        {"icon_medium", &Item::icon_medium},
                                                                        {"icon_high", &Item::icon_high}});
              })
        .bad(R"({"result":[{"name":{"x":1}}]})", ReadFailure::drop_cached),
    Row::of<oa_get_speed_up_state>("get_speed_up_state",
                                   [](PalvoOpenApi& api, oa_get_speed_up_state* r, OpenApiCallback cb) {
                                     api.openapi_get_speed_up_state(kTimestamp, kOddValue, r, cb);
                                   })
        .post(
            kVipHost, "/api/get_speed_up_state.html",
            "api_version=1.0" + kSpeedUpTail + "&timestamp=" + kTimestamp + "&uid=" + kOddValueEncoded + "&sign={sign}")
        .signed_by(vip_signature)
        .passes(3)
        .good(R"({"error":3,"error_type":4,"msg":"msg","result":{"state":"state","speedup_ip":"speedup_ip",
                  "speedup_widths":"speedup_widths"}})",
              [](const oa_get_speed_up_state& r) {
                using R = oa_get_speed_up_state;
                EXPECT_EQ(r.error, 3);
                EXPECT_EQ(r.error_type, 4);
                expect_own_names(r, KeyedTexts<R>{{"msg", &R::msg},
                                                  {"state", &R::state},
                                                  {"speedup_ip", &R::speedup_ip},
                                                  {"speedup_widths", &R::speedup_widths}});
              })
        .bad(R"({"error":"0"})", ReadFailure::drop_cached),
    Row::of<oa_get_operator_info>("get_operator_info",
                                  [](PalvoOpenApi& api, oa_get_operator_info* r, OpenApiCallback cb) {
                                    api.openapi_get_operator_info(kTimestamp, kOddValue, r, cb);
                                  })
        .post(
            kVipHost, "/api/get_operator_info.html",
            "api_version=1.0" + kSpeedUpTail + "&timestamp=" + kTimestamp + "&uid=" + kOddValueEncoded + "&sign={sign}")
        .signed_by(vip_signature)
        .passes(3)
        .good(R"({"error":3,"error_type":4,"result":{"operator_type":"operator_type","op_sign":"op_sign",
                  "task_id":"task_id","ip":"ip","port":"port","band_widths":"band_widths","cur_widths":"cur_widths",
                  "dial_acct":"dial_acct"}})",
              [](const oa_get_operator_info& r) {
                using R = oa_get_operator_info;
                EXPECT_EQ(r.error, 3);
                EXPECT_EQ(r.error_type, 4);
                expect_own_names(r, KeyedTexts<R>{{"operator_type", &R::operator_type},
                                                  {"op_sign", &R::op_sign},
                                                  {"task_id", &R::task_id},
                                                  {"ip", &R::ip},
                                                  {"port", &R::port},
                                                  {"band_widths", &R::band_widths},
                                                  {"cur_widths", &R::cur_widths},
                                                  {"dial_acct", &R::dial_acct}});
              })
        .bad(R"({"error":0,"error_type":0,"result":[{"op_sign":"s"}]})", ReadFailure::drop_cached),
    Row::of<oa_get_operator_info>("get_task_info",
                                  [](PalvoOpenApi& api, oa_get_operator_info* r, OpenApiCallback cb) {
                                    api.openapi_get_task_info(kTimestamp, kOddValue, r, dial_up_info(), cb);
                                  })
        .post(kVipHost, "/api/get_task_info.html",
              "api_version=1.0&op_sign=" + kOddValueEncoded + kSpeedUpTail + "&task_id=" + kOddValueEncoded +
                  "&task_type=operator_info&timestamp=" + kTimestamp + "&uid=" + kOddValueEncoded + "&sign={sign}")
        .signed_by(vip_signature)
        .passes(3)
        .good(R"({"error":3,"error_type":4,"result":{"operator_type":"9","op_sign":"op_sign","task_id":"task_id",
                  "dial_acct":"dial_acct","band_widths":"band_widths","cur_widths":"cur_widths"}})",
              [](const oa_get_operator_info& r) {
                EXPECT_EQ(r.error, 3);
                EXPECT_EQ(r.error_type, 4);
                EXPECT_EQ(r.operator_type, "2") << "the operator type of the request's own information";
                EXPECT_EQ(r.op_sign, "op_sign");
                EXPECT_EQ(r.dial_acct, "dial_acct");
                EXPECT_EQ(r.band_widths, "band_widths");
                EXPECT_EQ(r.task_id, "") << "not refreshed by the task information";
                EXPECT_EQ(r.cur_widths, "");
              })
        .bad(R"({"error":0,"error_type":"0"})", ReadFailure::drop_cached),
    Row::of<oa_do_speed_up>("do_speed_up",
                            [](PalvoOpenApi& api, oa_do_speed_up* r, OpenApiCallback cb) {
                              api.openapi_do_speed_up(kTimestamp, kOddValue, r, dial_up_info(), cb);
                            })
        .post(kVipHost, "/api/do_speed_up.html",
              "api_version=1.0&dial_acct=" + kOddValueEncoded + "&op_sign=" + kOddValueEncoded + "&operator_type=2" +
                  kSpeedUpTail + "&task_id=" + kOddValueEncoded + "&timestamp=" + kTimestamp +
                  "&uid=" + kOddValueEncoded + "&sign={sign}")
        .signed_by(vip_signature)
        .passes(3)
        .good(R"({"error":3,"error_type":4,"error_api_code":5,"msg":"msg"})",
              [](const oa_do_speed_up& r) {
                EXPECT_EQ(r.error, 3);
                EXPECT_EQ(r.error_type, 4);
                EXPECT_EQ(r.error_api_code, 5);
                EXPECT_EQ(r.msg, "msg");
              })
        .bad(R"({"error":0,"error_type":0,"error_api_code":"5"})", ReadFailure::drop_cached),
    // The device identity here is the adapter's address, in lower case already.
    Row::of<oa_newuser_result>("new_install",
                               [](PalvoOpenApi& api, oa_newuser_result* r, OpenApiCallback cb) {
                                 api.openapi_new_install(kOddValue, kOddValue, kOddValue, r, cb);
                               })
        .post(kActivityHost, "/ac/sign/zeb_new_install",
              "uid=" + kOddValueEncoded + "&pvtk=" + kOddValueEncoded +
                  "&dev_id={device_id}&dev_type=zeb&nu_tag=1&ticket={sign}")
        .signed_by(reward_ticket)
        .good(R"({"errno":0,"errmsg":"ok"})",
              [](const oa_newuser_result& r) {
                EXPECT_EQ(r.error_no, 0);
                EXPECT_EQ(r.errmsg, "ok");
                EXPECT_EQ(r.spare_text1, "");
              })
        .bad(R"({"errno":"0","errmsg":"ok"})", ReadFailure::drop_cached),
    Row::of<oa_newuser_result>("get_reward",
                               [](PalvoOpenApi& api, oa_newuser_result* r, OpenApiCallback cb) {
                                 api.openapi_get_reward(kOddValue, kOddValue, kOddValue, r, cb);
                               })
        .post(kActivityHost, "/ac/sign/zeb_get_reward",
              "uid=" + kOddValueEncoded + "&dev_id={device_id}&pvtk=" + kOddValueEncoded +
                  "&dev_type=zeb&nu_tag=1&ticket={sign}")
        .signed_by(reward_ticket)
        .good(R"({"errno":0,"errmsg":"ok"})",
              [](const oa_newuser_result& r) {
                EXPECT_EQ(r.error_no, 0);
                EXPECT_EQ(r.errmsg, "ok");
              })
        .bad(R"({"errno":0,"errmsg":["ok"]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(Premium, OperationContract, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace palvo::test
