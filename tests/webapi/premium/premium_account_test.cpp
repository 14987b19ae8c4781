// The premium account, tickets, consumed premiums, ticket consumption, the payment QR code and
// the member services: what their requests and readings must get right beyond the contract.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/text/text_convert.h"
#include "tests/webapi/premium/premium_fixture.h"

namespace palvo::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class PremiumAccountTest : public PremiumFixture {};

TEST_F(PremiumAccountTest, TicketListSendsTheSecretAndTheIntsInDecimal) {
  tls_.on("/v2/premiums/account/mytickets.json", Reply::json(R"({"total":"0"})"));
  oa_premiums_account_mytickets tickets;
  api_.openapi_premiums_account_mytickets("tok", &tickets, 0, nullptr, 1, 1, -1);
  EXPECT_EQ(only_body_to(tls_, "/v2/premiums/account/mytickets.json"),
            (Pairs{{"client_id", api_.client_id()},
                   {"client_secret", test_key("webapi_client_secret")},
                   {"access_token", "tok"},
                   {"state", "0"},
                   {"type", "1"},
                   {"page", "1"},
                   {"count", "-1"}}));
}

TEST_F(PremiumAccountTest, AccountFlagIsANumberNotAText) {
  const struct {
    const char* is_ever_vip;
    int code;
    bool flag;
  } cases[] = {{"1", 0, true}, {"0", 0, false}, {"\"1\"", -3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.is_ever_vip);
    tls_.on("/v2/premiums/account/myinfo.json",
            Reply::json(std::string(R"({"id":7,"name":"me","balance":"3","is_ever_vip":)") + c.is_ever_vip +
                        R"(,"level":[{"no":"1"}]})"));
    oa_premiums_account_myinfo me;
    api_.openapi_premiums_account_myinfo("tok", &me, nullptr);
    EXPECT_EQ(me.header.code, c.code);
    EXPECT_EQ(me.id, 7);
    EXPECT_EQ(me.name, "me");
    EXPECT_EQ(me.balance, "3");
    EXPECT_EQ(me.is_ever_vip, c.flag);
    EXPECT_EQ(me.level.size(), c.code == 0 ? 1u : 0u) << "read after the flag";
  }
}

TEST_F(PremiumAccountTest, OnlyConsumedPremiumsWithAShowAreKept) {
  const struct {
    const char* premiums;
    int code;
    std::vector<std::string> kept;  // their ps_id
  } cases[] = {
      {R"([{"ps_id":"a","show":{"link":"l"}},{"ps_id":"b"},{"ps_id":"c","show":{}}])", 0, {"a"}},
      {R"([{"ps_id":"a","show":[]},{"ps_id":"b","show":null},{"ps_id":"c","show":"x"},{"ps_id":"d","show":{"x":1}}])",
       0,
       {"d"}},
      {R"([{"ps_id":"a","show":{"link":"l"}},{"ps_id":"b","show":["l"]}])", -3, {"a"}},
      // A value that does not fit fails also in an element without a show.
      {R"([{"ps_id":"a","show":{"link":"l"}},{"ps_id":{"x":1}}])", -3, {"a"}},
      {R"([{"ps_id":"a","show":{"link":"l"}},7])", -3, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.premiums);
    tls_.on("/v2/premiums/consume/by_me.json",
            Reply::json(std::string(R"({"total":"3","premiums":)") + c.premiums + "}"));
    oa_premiums_consume_by_me consumed;
    api_.openapi_premiums_consume_by_me("tok", &consumed, nullptr, "1", "20");
    EXPECT_EQ(consumed.header.code, c.code);
    std::vector<std::string> kept;
    for (const auto& premium : consumed.premiums) kept.push_back(premium.ps_id);
    EXPECT_EQ(kept, c.kept);
    if (!consumed.premiums.empty() && consumed.premiums[0].ps_id == "a") {
      EXPECT_EQ(consumed.premiums[0].show.link, "l");
    }
  }
}

TEST_F(PremiumAccountTest, TicketConsumptionSendsTheRequestsOwnClientAndSecret) {
  tls_.on("/v2/premiums/ticket/consume.json", Reply::json(R"({"trade_id":"T"})"));
  const struct {
    oa_premiums_ticket_consume_param param;
    Pairs pairs;
  } cases[] = {
      {{"c0ffee", "tok", "", "p1", "2", "3", ""},
       {{"client_id", "c0ffee"},
        {"access_token", "tok"},
        {"client_secret", ""},
        {"ps_id", "p1"},
        {"ps_type", "2"},
        {"pay_type", "3"}}},
      {{"c0ffee", "tok", "s3cr3t", "p1", "2", "3", "t-9"},
       {{"client_id", "c0ffee"},
        {"access_token", "tok"},
        {"client_secret", "s3cr3t"},
        {"ps_id", "p1"},
        {"ps_type", "2"},
        {"pay_type", "3"},
        {"ticket_code", "t-9"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param.ticket_code);
    const size_t before = requests_to(tls_, "/v2/premiums/ticket/consume.json").size();
    oa_premiums_ticket_consume consumed;
    api_.openapi_premiums_ticket_consume(c.param, &consumed, nullptr);
    const auto requests = requests_to(tls_, "/v2/premiums/ticket/consume.json");
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(decode_pairs(requests.back().body), c.pairs);
    EXPECT_EQ(consumed.trade_id, "T");
  }
  EXPECT_NE(api_.client_id(), "c0ffee");
}

TEST_F(PremiumAccountTest, QrCodeThroughThePassportCarriesThePremiumAddressAsOneValue) {
  plain_.on("/user/crossauth", Reply::json(R"({"qrcode_url":"q","pay_url":"p"})"));
  oa_pay_qrcode code;
  api_.openapi_pay_qrcode("tok.1", "p.2", "3", &code, nullptr, "web");
  EXPECT_EQ(code.header.code, 0);
  EXPECT_EQ(code.qrcode_url, "q");
  EXPECT_EQ(tls_.request_count(), 0u) << "the premium-API host is reached by the passport, not by us";
  const auto requests = requests_to(plain_, "/user/crossauth");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  const std::string& query = requests[0].query;
  const size_t at = query.find("&url=");
  ASSERT_NE(at, std::string::npos) << query;
  EXPECT_EQ(query.substr(0, at), "token=tok.1");
  const std::string url = query.substr(at + 5);
  EXPECT_EQ(url.find_first_of(":/?&="), std::string::npos) << url;
  const std::string inner = tls_.url("/proxy/get_qrcode.json?pstype=3&psid=p.2&sources=web");
  EXPECT_EQ(qx::utils::url_decode(url, true), inner);
  EXPECT_EQ(std::count(url.begin(), url.end(), '.'), std::count(inner.begin(), inner.end(), '.'))
      << "every dot kept: " << url;
}

TEST_F(PremiumAccountTest, MemberServicesAreMappedByServiceIdTheFirstOneWinning) {
  const struct {
    const char* reply;
    int code;
    std::vector<std::pair<std::string, std::string>> entries;  // key, type
  } cases[] = {
      {R"({"result":[{"serid":"7","type":"first"},{"serid":"3","type":"t3"},{"serid":"7","type":"second"}]})",
       0,
       {{"3", "t3"}, {"7", "first"}}},
      {R"({"result":[{"type":"none"},{"serid":null,"type":"null"}]})", 0, {{"", "none"}}},
      {R"({"result":[{"serid":12,"type":"number"}]})", 0, {{"12", "number"}}},
      {R"({"result":[{"serid":"1","type":"kept"},5,{"serid":"2"}]})", -3, {{"1", "kept"}}},
      {R"({"result":[{"serid":"1","type":"kept"},{"serid":"2","type":["x"]}]})", -3, {{"1", "kept"}}},
      {R"({"result":{"7":{"serid":"7"}}})", 0, {}},
      {R"({"result":"7"})", 0, {}},
      {R"({"other":[]})", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    tls_.on("/v2/premiums/member/service/verify.json", Reply::json(c.reply));
    oa_member_services services;
    int calls = 0;
    api_.openapi_member_services(
        "7,3", "tok", &services, [&calls](boost::any) { ++calls; }, "", "", "", "");
    EXPECT_EQ(services.header.code, c.code);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, item] : services.result) {
      entries.emplace_back(key, item.type);
      EXPECT_EQ(item.serid, key);
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(PremiumAccountTest, MemberServicesSendTheirOptionalValuesOnlyWhenGiven) {
  tls_.on("/v2/premiums/member/service/verify.json", Reply::json(R"({"result":[]})"));
  oa_member_services services;
  api_.openapi_member_services("7,3", "tok", &services, nullptr, "", "", "", "");
  EXPECT_EQ(only_body_to(tls_, "/v2/premiums/member/service/verify.json"),
            (Pairs{{"client_id", api_.client_id()}, {"access_token", "tok"}, {"serids", "7,3"}, {"is_wrt_log", ""}}));
}

TEST_F(PremiumAccountTest, ASecondIconsCallKeepsTheNamesItHasAndAddsNewIds) {
  tls_.on("/v2/premiums/member/service/icon.json",
          Reply::json(R"({"result":[{"serid":"1","name":"one"},{"serid":"2","name":"two"}]})"));
  oa_member_service_icons icons;
  api_.openapi_member_service_icons("1,2", &icons, nullptr);
  tls_.on("/v2/premiums/member/service/icon.json",
          Reply::json(R"({"result":[{"serid":"2","name":"renamed"},{"serid":"3","name":"three"}]})"));
  api_.openapi_member_service_icons("2,3", &icons, nullptr);
  ASSERT_EQ(icons.header.code, 0);
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& [key, item] : icons.result) names.emplace_back(key, item.name);
  EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
}

}  // namespace
}  // namespace palvo::test
