// Member, VIP, configuration and subscription-host operations: their contract rows, and what the
// member reads' own readings, the purchase's signature and clock, and their keys must get right.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/premium/member_services.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kClientConfigHost;
using qx::utils::kRelayHostTls;
using qx::utils::kSubscriptionHost;
using qx::utils::kWebApiHost;

const std::string kClient = "client_id=3f9d0a6c7e21b4c8";
const std::string kOdd = kOddValue;
const std::string kEnc = kOddValueEncoded;
const std::string kOddCookie = "pvtk=" + kOddValueEncoded;

std::string subscription_signature(const std::string& text) {
  return openssl_hex_hmac_md5(text, test_key("subscription_sign_key"), false);
}

// The purchase's five signed values, sorted byte-wise by hand: "0" < "1700000000" < "4321" (the
// partner) < "TEST-SECRET!" (the secret) < the order number.
std::string purchase_signature(const std::string&) {
  return openssl_hex_md5(
      "0"
      "1700000000"
      "4321"
      "TEST-SECRET!" +
          kOdd,
      true);
}

const Row kRows[] = {
    Row::of<oa_user_benifit>("user_benifit", [](PalvoOpenApi& api, oa_user_benifit* r,
                                                OpenApiCallback cb) { api.openapi_user_benifit(kOdd, r, cb); })
        .post(kWebApiHost, "/v2/uploads/show_benefits.json", kClient + "&access_token=" + kEnc)
        .good(R"({"errno":0,"errmsg":"ok","data":[{"share":{"benefit":"x"},"bullet":{"benefit":"b"}},
                  {"share":{"benefit":"y"},"upload_size":{"benefit":"1","size":"2G","e":{"info":"e"},
                   "tip":{"info":"i","link_name":"n","link_url":"u"}}}]})",
              [](const oa_user_benifit& r) {
                EXPECT_EQ(r.share, "y");
                EXPECT_EQ(r.bullet, "") << "the last element's members remain";
                EXPECT_EQ(r.upload_size, "1");
                EXPECT_EQ(r.size, "2G");
                EXPECT_EQ(r.tip_info, "i");
                EXPECT_EQ(r.e_info, "e");
                EXPECT_EQ(r.link_name, "n");
                EXPECT_EQ(r.link_url, "u");
              })
        .bad(R"({"errno":0,"data":{"first":{"share":{"benefit":"x"}}}})", ReadFailure::drop_cached),
    Row::of<oa_user_vipinfo>("user_vipinfo",
                             [](PalvoOpenApi& api, oa_user_vipinfo* r, OpenApiCallback cb) {
                               api.openapi_user_vipinfo(kOdd, kOdd + "l", kOdd + "p", r, cb);
                             })
        .get(kWebApiHost, "/v2/premiums/show/valid/member.json?" + kClient + "&access_token=" + kEnc +
                              "&platform=1&poid=" + kEnc + "p&leveltype=" + kEnc + "l")
        .good(R"({"result":{"uid":7,"name":"Ann","service_list":"s","vip_grade":"3","vip_year":null,"year_icon":"y"}})",
              [](const oa_user_vipinfo& r) {
                EXPECT_EQ(r.uid, "7");
                EXPECT_EQ(r.name, "Ann");
                EXPECT_EQ(r.service_list, "s");
                EXPECT_EQ(r.vip.vip_grade, "3");
                EXPECT_EQ(r.vip.vip_year, "");
                EXPECT_EQ(r.vip.year_icon, "y");
              })
        .bad(R"({"result":{"uid":{"n":1}}})", ReadFailure::ignore),
    Row::of<oa_client_config>("client_config", [](PalvoOpenApi& api, oa_client_config* r,
                                                  OpenApiCallback cb) { api.openapi_client_config(r, cb, 99); })
        .get(kClientConfigHost, "/onlineconfig/3rdlist?" + kClient)
        .good(R"({"AppList":[{"appName":"a","reportName":"ra"},{"reportName":"only"},{"appName":null,"selfName":"s"},
                             {"appName":"lone"}]})",
              [](const oa_client_config& r) {
                ASSERT_EQ(r.AppList.size(), 3u);
                EXPECT_EQ(r.AppList[0].appName, "a");
                EXPECT_EQ(r.AppList[0].reportName, "ra");
                EXPECT_EQ(r.AppList[1].selfName, "s");
                EXPECT_EQ(r.AppList[2].appName, "lone");
                EXPECT_EQ(r.AppList[2].selfName, "");
                EXPECT_EQ(r.AppList[2].reportName, "");
              })
        .bad(R"({"AppList":[{"appName":{"x":1}}]})", ReadFailure::ignore),
    Row::of<oa_survey_config>("survey_config", [](PalvoOpenApi& api, oa_survey_config* r,
                                                  OpenApiCallback cb) { api.openapi_survey_config(r, cb); })
        .get(kClientConfigHost, "/onlineconfig/fankui")
        .good(R"({"show":1,"url":"http://survey.example/"})",
              [](const oa_survey_config& r) {
                EXPECT_EQ(r.show, "1");
                EXPECT_EQ(r.url, "http://survey.example/");
              })
        .bad(R"({"show":[1]})", ReadFailure::ignore),
    Row::of<oa_takevip_result>("takevip_result",
                               [](PalvoOpenApi& api, oa_takevip_result* r, OpenApiCallback cb) {
                                 api.openapi_takevip_result("1700000000", kOdd + "u", kOdd, r, cb);
                               })
        .get(kRelayHostTls, "/proxy/operators_buy_vip.json?" + kClient + "&partner=4321&out_order_no=" + kEnc +
                                "&mobile=0&uid=" + kEnc + "u&timestamp=1700000000&sign_type=MD5&sign={sign}")
        .signed_by(purchase_signature)
        .good(R"({"cost":3,"error":"none"})",
              [](const oa_takevip_result& r) {
                EXPECT_EQ(r.cost, "3");
                EXPECT_EQ(r.error, "none");
              })
        .bad(R"({"cost":"3","error":{"x":1}})", ReadFailure::ignore)
        .reads_failed_replies(),
    Row::of<oa_get_user_level>("get_user_level", [](PalvoOpenApi& api, oa_get_user_level* r,
                                                    OpenApiCallback cb) { api.openapi_get_user_level(kOdd, r, cb); })
        .get(kWebApiHost, "/v2/p/crm/getlevel.json?" + kClient + "&client_secret=" + test_key("webapi_client_secret") +
                              "&userid=" + kEnc)
        .good(R"({"provider":"p","code":5,"desc":"d","cost":25,"data":{"level":"3","percent":40,"userid":"u",
                  "TS":"t","s_hour":"1","e_hour":"2","isMedia":"0","icon":{"x2":"a","x3":"b","pc":"c"}}})",
              [](const oa_get_user_level& r) {
                EXPECT_EQ(r.provider, "p");
                EXPECT_EQ(r.reply_code, 5);
                EXPECT_EQ(r.desc, "d");
                EXPECT_EQ(r.cost, "25");
                EXPECT_EQ(r.level, "3");
                EXPECT_EQ(r.percent, "40");
                EXPECT_EQ(r.isMedia, "0");
                EXPECT_EQ(r.icon.x2, "a");
                EXPECT_EQ(r.icon.pc, "c");
              })
        .bad(R"({"provider":"p","code":5,"desc":"d","cost":"25","data":{"level":"3"}})", ReadFailure::ignore),
    Row::of<oa_videos_by_subscribe_update>("videos_by_subscribe_update",
                                           [](PalvoOpenApi& api, oa_videos_by_subscribe_update* r, OpenApiCallback cb) {
                                             api.openapi_videos_by_subscribe_update(kOdd, r, cb, "5", "2", "30");
                                           })
        .get(kSubscriptionHost, "/u/getZebSubFeed?ld=5&pn=2&pz=30&sign={sign}")
        .cookie(kOddCookie)
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"error_code":0,"data":[{"level":2,"uid":"18446744073709551615","vid":12,"enuid":"e","title":"t",
                  "icon":{"small":"s.png"},"name":"n"}]})",
              [](const oa_videos_by_subscribe_update& r) {
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].level, 2);
                EXPECT_EQ(r.data[0].uid, UINT64_MAX);
                EXPECT_EQ(r.data[0].vid, 12u);
                EXPECT_EQ(r.data[0].enuid, "e");
                EXPECT_EQ(r.data[0].small, "s.png");
                EXPECT_EQ(r.data[0].name, "n");
              })
        .bad(R"({"error_code":0,"data":[{"level":"2"}]})", ReadFailure::ignore),
    Row::of<oa_get_user_fans_count>("get_user_fans_count",
                                    [](PalvoOpenApi& api, oa_get_user_fans_count* r, OpenApiCallback cb) {
                                      api.openapi_get_user_fans_count("a b", r, cb, "7", "1", "2");
                                    })
        .get(kSubscriptionHost, "/u/getFansCountByChannelId?cid=7&search_type=2&user_type=1&sign={sign}")
        .cookie("pvtk=a%20b")
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"error_code":0,"data":{"subscribe":1,"user_type":"2","anonym_subscribe":"3","sumCount":"4",
                  "followed":"5"}})",
              [](const oa_get_user_fans_count& r) {
                EXPECT_EQ(r.subscribe, "1");
                EXPECT_EQ(r.user_type, "2");
                EXPECT_EQ(r.anonym_subscribe, "3");
                EXPECT_EQ(r.sumCount, "4");
                EXPECT_EQ(r.followed, "5");
              })
        .bad(R"({"error_code":0,"data":[{"subscribe":"1"}]})", ReadFailure::ignore),
    Row::of<oa_subscribe_selfchannel_list>("subscribe_selfchannel_list",
                                           [](PalvoOpenApi& api, oa_subscribe_selfchannel_list* r, OpenApiCallback cb) {
                                             api.openapi_subscribe_selfchannel_list("", r, cb, "1", "50", kOdd);
                                           })
        .get(kSubscriptionHost, "/getSubList/zeb?page=1&page_length=50&sort=" + kEnc + "&sign={sign}")
        .cookie("pvtk=")
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"html":{"total":2,"listFeedUpdate":[{"uid":"9","uid_encode":"U9","user_name":"u","unread":3,
                  "verified":1,"pay_type":2}]}})",
              [](const oa_subscribe_selfchannel_list& r) {
                EXPECT_EQ(r.total, 2);
                ASSERT_EQ(r.listFeedUpdate.size(), 1u);
                EXPECT_EQ(r.listFeedUpdate[0].uid, 9u);
                EXPECT_EQ(r.listFeedUpdate[0].uid_encode, "U9");
                EXPECT_EQ(r.listFeedUpdate[0].unread, "3");
                EXPECT_TRUE(r.listFeedUpdate[0].verified);
                EXPECT_FALSE(r.listFeedUpdate[0].pay_type) << "2 is not 1";
                EXPECT_FALSE(r.listFeedUpdate[0].spare_flag);
              })
        .bad(R"({"html":{"total":0,"listFeedUpdate":[{"verified":"yes"}]}})", ReadFailure::code_404),
    Row::of<oa_subscribe_relative_info>("subscribe_relative_info",
                                        [](PalvoOpenApi& api, oa_subscribe_relative_info* r, OpenApiCallback cb) {
                                          api.openapi_subscribe_relative_info(kOdd, r, cb, kOdd, "10");
                                        })
        .get(kSubscriptionHost, "/getTimeLine/zeb?page=" + kEnc + "&page_length=10")
        .cookie(kOddCookie + ";__psuid={device_id};path=/;domain=.palvo.example;")
        .good(R"({"html":{"data_count":1,"empty_count":4,
                  "data":[{"sort_time":"s","unread":2,"userInfo":{"uid":5,"encode_uid":"E5","level":3},
                           "userData":[{"id":11,"title":"v","new_flag":1}]}],
                  "recdata":[{"userInfo":{"uid":6,"user_type":"7x","encode_uid":"E6"},"videoInfo":[{"vid":"123"}]}]}})",
              [](const oa_subscribe_relative_info& r) {
                EXPECT_EQ(r.data_count, 1);
                EXPECT_EQ(r.empty_count, 4);
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].unread, 2);
                EXPECT_EQ(r.data[0].userInfo.uid, 5);
                EXPECT_EQ(r.data[0].userInfo.level, 3);
                ASSERT_EQ(r.data[0].userData.size(), 1u);
                EXPECT_EQ(r.data[0].userData[0].id, 11);
                EXPECT_EQ(r.data[0].userData[0].new_flag, 1);
                EXPECT_EQ(r.data[0].userData[0].encode_uid, "E5");
                ASSERT_EQ(r.recdata.size(), 1u);
                EXPECT_EQ(r.recdata[0].userInfo.user_type, 7);
                ASSERT_EQ(r.recdata[0].userData.size(), 1u);
                EXPECT_EQ(r.recdata[0].userData[0].id, 123);
                EXPECT_EQ(r.recdata[0].userData[0].encode_uid, "E6");
              })
        .bad(R"({"html":{"data":[{"unread":"x"}]}})", ReadFailure::drop_cached),
    Row::of<oa_consume_friend_info>("consume_friend_info",
                                    [](PalvoOpenApi& api, oa_consume_friend_info* r, OpenApiCallback cb) {
                                      api.openapi_consume_friend_info(kOdd, "42", r, cb);
                                    })
        .get(kSubscriptionHost, "/u/consume_friend?friend_uid=42&source=zeb&sign={sign}")
        .cookie(kOddCookie)
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"error_code":0,"cost":0.5})",
              [](const oa_consume_friend_info& r) {
                EXPECT_EQ(r.cost, 0.5);
                EXPECT_EQ(r.friend_uid, "42");
              })
        .bad(R"({"error_code":0,"cost":"0.5"})", ReadFailure::ignore),
    Row::of<oa_asterisk_info>("set_asterisk", [](PalvoOpenApi& api, oa_asterisk_info* r,
                                                 OpenApiCallback cb) { api.openapi_set_asterisk(kOdd, kOdd, r, cb); })
        .get(kSubscriptionHost, "/u/setAsterisk?friend_uid=" + kEnc + "&source=zeb&sign={sign}")
        .cookie(kOddCookie)
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"cost":2})",
              [](const oa_asterisk_info& r) {
                EXPECT_EQ(r.cost, 2.0);
                EXPECT_EQ(r.friend_uid, kOdd);
              })
        .bad(R"({"error_code":0,"cost":[2]})", ReadFailure::ignore),
    Row::of<oa_asterisk_info>("abolish_asterisk",
                              [](PalvoOpenApi& api, oa_asterisk_info* r, OpenApiCallback cb) {
                                api.openapi_abolish_asterisk("t", "8", r, cb);
                              })
        .get(kSubscriptionHost, "/u/abolishAsterisk?friend_uid=8&source=zeb&sign={sign}")
        .cookie("pvtk=t")
        .signed_by(subscription_signature)
        .passes(3)
        .good(R"({"error_code":0,"cost":-1.25})",
              [](const oa_asterisk_info& r) {
                EXPECT_EQ(r.cost, -1.25);
                EXPECT_EQ(r.friend_uid, "8");
              })
        .bad(R"({"error_code":"0","cost":1})", ReadFailure::ignore),
    Row::of<oa_subscribe_info>("friendship_create",
                               [](PalvoOpenApi& api, oa_subscribe_info* r, OpenApiCallback cb) {
                                 api.openapi_friendship_create(kOdd, kOdd + "u", kOdd, r, cb);
                               })
        .get(kWebApiHost,
             "/v2/users/friendship/create.json?" + kClient + "&access_token=" + kEnc + "&user_id=" + kEnc + "u")
        .cookie(kOddCookie)
        .passes(3)
        .good(R"({"error_code":9,"total_cost":1.5})",
              [](const oa_subscribe_info& r) {
                EXPECT_EQ(r.total_cost, 1.5);
                EXPECT_EQ(r.friend_uid, kOdd + "u");
              })
        .bad(R"({"total_cost":"1.5"})", ReadFailure::ignore),
    Row::of<oa_subscribe_info>("friendship_destroy",
                               [](PalvoOpenApi& api, oa_subscribe_info* r, OpenApiCallback cb) {
                                 api.openapi_friendship_destroy(kOdd, kOdd + "f", kOdd, r, cb);
                               })
        .get(kSubscriptionHost, "/u/friendshipsDestroyV2?friend_uid=" + kEnc + "f&token=" + kEnc + "&user_type=0")
        .cookie(kOddCookie)
        .passes(3)
        .good(R"({"error_code":0,"total_cost":2})",
              [](const oa_subscribe_info& r) {
                EXPECT_EQ(r.total_cost, 2.0);
                EXPECT_EQ(r.friend_uid, kOdd + "f");
              })
        .bad(R"({"error_code":0,"total_cost":{"n":2}})", ReadFailure::ignore),
};

INSTANTIATE_TEST_SUITE_P(Member, OperationContract, ::testing::ValuesIn(kRows), RowName());

class MemberReadsTest : public MemberServices {};

TEST_F(MemberReadsTest, BenefitsReadTheirEnvelopeThenEveryDataElementIntoTheSameMembers) {
  const struct {
    const char* reply;
    int code;
    const char* description;  // the header's, "old" when untouched
    const char* share;        // "old" = not read
    const char* sync_ostra;
  } cases[] = {
      {R"({"errno":0,"data":[{"share":{"benefit":"x"},"sync_ostra":{"benefit":"s"}},{"share":{"benefit":"y"}}]})", 0,
       "", "y", ""},
      {R"({"errno":12,"errmsg":"bad","data":[{"share":{"benefit":"x"}}]})", 12, "bad", "old", "old"},
      {R"({"data":[{"share":{"benefit":"x"}}]})", 0, "old", "x", ""},
      {R"({"errno":0,"data":{"first":{"share":{"benefit":"x"}}}})", -3, "", "old", "old"},
      {R"({"errno":0,"data":"none"})", 0, "", "old", "old"},
      {R"({"errno":0,"data":[{"share":{"benefit":"x"}},7]})", -3, "", "x", ""},
      {R"({"errno":"12","data":[{"share":{"benefit":"x"}}]})", -3, "old", "old", "old"},
  };
  for (const auto& c : cases) {
    web_.on("/v2/uploads/show_benefits.json", Reply::json(c.reply));
    oa_user_benifit benefits;
    benefits.header.description = "old";
    benefits.share = benefits.sync_ostra = "old";
    int calls = 0;
    api_.openapi_user_benifit("t", &benefits, [&](boost::any) { ++calls; });
    EXPECT_EQ(benefits.header.code, c.code) << c.reply;
    EXPECT_EQ(benefits.header.description, c.description) << c.reply;
    EXPECT_EQ(benefits.share, c.share) << c.reply;
    EXPECT_EQ(benefits.sync_ostra, c.sync_ostra) << c.reply;
    EXPECT_EQ(calls, 1) << c.reply;
  }
}

TEST_F(MemberReadsTest, AnEmptyGradeValueKeepsWhatTheMembershipHeld) {
  web_.on("/v2/premiums/show/valid/member.json",
          Reply::json(R"({"result":{"uid":"2","vip_grade":null,"vip_year":{},"year_icon":""}})"));
  oa_user_vipinfo info;
  info.vip = {"gold", "2020", "old.png"};
  api_.openapi_user_vipinfo("t", "2", "p", &info, nullptr);
  EXPECT_EQ(info.header.code, 0);
  EXPECT_EQ(info.uid, "2");
  EXPECT_EQ(info.vip.vip_grade, "gold");
  EXPECT_EQ(info.vip.vip_year, "2020");
  EXPECT_EQ(info.vip.year_icon, "") << "an empty text is a value";

  // An empty "result" reads nothing; an array there stops the reading without a code.
  for (const char* reply : {R"({"result":{}})", R"({"result":["x"]})"}) {
    web_.on("/v2/premiums/show/valid/member.json", Reply::json(reply));
    api_.openapi_user_vipinfo("t", "2", "p", &info, nullptr);
    EXPECT_EQ(info.header.code, 0) << reply;
    EXPECT_EQ(info.uid, "2") << reply;
  }
}

TEST_F(MemberReadsTest, TheLevelsCostIsAnIntKeptAsTextAndAFailedReadingStopsWithoutACode) {
  const struct {
    const char* reply;
    const char* cost;
    const char* level;
    const char* x2;
  } cases[] = {
      {R"({"cost":-5,"data":{"level":"4","icon":{"x2":"a"}}})", "-5", "4", "a"},
      {R"({"cost":1500,"data":{"level":"4","icon":{}}})", "1500", "4", "old"},
      {R"({"cost":7,"data":{}})", "7", "old", "old"},
      {R"({"cost":"25","data":{"level":"4"}})", "old", "old", "old"},
      {R"({"cost":2.9,"data":{"level":"4","icon":"big"}})", "2", "4", "old"},
  };
  for (const auto& c : cases) {
    web_.on("/v2/p/crm/getlevel.json", Reply::json(c.reply));
    oa_get_user_level level;
    level.cost = level.level = level.icon.x2 = "old";
    api_.openapi_get_user_level("u", &level, nullptr);
    EXPECT_EQ(level.header.code, 0) << c.reply;
    EXPECT_EQ(level.cost, c.cost) << c.reply;
    EXPECT_EQ(level.level, c.level) << c.reply;
    EXPECT_EQ(level.icon.x2, c.x2) << c.reply;
  }
}

class VipPurchaseTest : public MemberServices {
 protected:
  // The query of the one purchase request asked with these values.
  std::string purchase_query(const std::string& timestamp, const std::string& uid, const std::string& order) {
    relay_.on("/proxy/operators_buy_vip.json", Reply::json(R"({"cost":"1"})"));
    const size_t before = relay_.request_count();
    oa_takevip_result result;
    api_.openapi_takevip_result(timestamp, uid, order, &result, nullptr);
    EXPECT_EQ(relay_.request_count(), before + 1);
    return relay_.requests().back().query;
  }

  static std::string value_of(const std::string& query, const std::string& key) {
    for (const auto& [k, v] : decode_pairs(query))
      if (k == key) return v;
    return "<none>";
  }
};

TEST_F(VipPurchaseTest, TheSignatureCoversTheSortedValuesAndNeitherUidNorOrder) {
  const std::string without_uid = purchase_query("1700000000", "", "B-77");
  const std::string sign = value_of(without_uid, "sign");
  EXPECT_EQ(without_uid,
            "client_id=3f9d0a6c7e21b4c8&partner=4321&out_order_no=B-77&mobile=0&timestamp=1700000000"
            "&sign_type=MD5&sign=" +
                sign);
  // "0" < "1700000000" < "4321" < "B-77" < "TEST-SECRET!"
  EXPECT_EQ(sign, openssl_hex_md5("0"
                                  "1700000000"
                                  "4321"
                                  "B-77"
                                  "TEST-SECRET!",
                                  true));

  const std::string with_uid = purchase_query("1700000000", "7", "B-77");
  EXPECT_NE(with_uid.find("&mobile=0&uid=7&timestamp=1700000000&"), std::string::npos) << with_uid;
  EXPECT_EQ(value_of(with_uid, "sign"), sign) << "the uid is not signed";

  // The time and the order number exchanged: the same five texts, so the same signature.
  EXPECT_EQ(value_of(purchase_query("B-77", "", "1700000000"), "sign"), sign);
  EXPECT_NE(value_of(purchase_query("1700000000", "", "B-78"), "sign"), sign);
}

TEST_F(VipPurchaseTest, AnEmptyTimestampAsksTheServerClockFirstAndAddsInSixtyFourBits) {
  // The site's clock stands in 2070, past the 32-bit range.
  site_.on("/", Reply::text(200, "home").with_date("Tue, 01 Jan 2070 00:00:00 GMT"));
  size_t clock_requests_before_purchase = 0;
  relay_.on_request("/proxy/operators_buy_vip.json", [&](const RecordedRequest&) {
    clock_requests_before_purchase = site_.request_count();
    return Reply::json(R"({"cost":"1"})");
  });
  oa_takevip_result result;
  api_.openapi_takevip_result("", "", "B-77", &result, nullptr);
  ASSERT_EQ(relay_.request_count(), 1u);
  EXPECT_EQ(clock_requests_before_purchase, 1u);
  const std::string query = relay_.requests()[0].query;
  const std::string time = value_of(query, "timestamp");
  const int64_t seconds = std::stoll(time);
  // 3155760000 is 2070-01-01; the local clock may tick between reading the offset and the time.
  EXPECT_GE(seconds, 3155760000LL) << time;
  EXPECT_LT(seconds, 3155760000LL + 600) << time;
  EXPECT_EQ(value_of(query, "sign"), openssl_hex_md5("0" + time +
                                                         "4321"
                                                         "B-77"
                                                         "TEST-SECRET!",
                                                     true));
}

TEST_F(VipPurchaseTest, TheReplyIsReadWhateverTheHeaderSays) {
  const struct {
    const char* reply;
    int code;
    const char* type;  // the header's, "old" when untouched
    const char* cost;  // "old" = not read
    const char* error;
  } cases[] = {
      {R"({"cost":"3","error":{"code":40,"type":"Vip","description":"refused"}})", 40, "Vip", "3", "old"},
      {R"({"cost":"3","error":""})", 0, "old", "3", ""},
      {"{}", 1002, "Json", "", ""},
      {R"(["cost"])", -3, "old", "old", "old"},
      {"cost=3", -1, "Json", "old", "old"},
  };
  for (const auto& c : cases) {
    relay_.on("/proxy/operators_buy_vip.json", Reply::json(c.reply));
    oa_takevip_result result;
    result.header.type = result.cost = result.error = "old";
    int calls = 0;
    api_.openapi_takevip_result("1", "", "o", &result, [&](boost::any) { ++calls; });
    EXPECT_EQ(result.header.code, c.code) << c.reply;
    EXPECT_EQ(result.header.type, c.type) << c.reply;
    EXPECT_EQ(result.cost, c.cost) << c.reply;
    EXPECT_EQ(result.error, c.error) << c.reply;
    EXPECT_EQ(calls, 1) << c.reply;
  }
}

}  // namespace
}  // namespace palvo::test
