// A reply nested deeper than the JSON readers take (about a thousand levels, and far beyond),
// through one operation of each way of reading a reply: it is a reply that cannot be read (-3,
// never a transfer's code), its text is still there for whoever reads it, and nothing crashes.

#include <string>

#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kDanmuHost;
using qx::utils::kRelayHostTls;
using qx::utils::kSubscriptionHost;
using qx::utils::kTopicHost;
using qx::utils::kWebApiHost;

// What the subscribed-channel list logged while it last ran.
std::string g_subscription_log;

// Only the path routes the reply: the requests themselves are the family contracts' to check.
const Row kRows[] = {
    // The record's own field list.
    Row::of<oa_videos_show>("own_fields_videos_show",
                            [](PalvoOpenApi& api, oa_videos_show* r, OpenApiCallback cb) {
                              api.openapi_videos_show("v", r, cb, "", true);
                            })
        .get(kWebApiHost, "/v2/videos/show.json"),
    // A field list of its own operation.
    Row::of<oa_show_recommend_topic_list>("other_fields_recommend_topic_list",
                                          [](PalvoOpenApi& api, oa_show_recommend_topic_list* r, OpenApiCallback cb) {
                                            api.openapi_recommend_topic_list(r, cb);
                                          })
        .get(kTopicHost, "/topic_info/recommend_topic_list"),
    // A reading function.
    Row::of<oa_user_benifit>("reading_function_user_benifit",
                             [](PalvoOpenApi& api, oa_user_benifit* r, OpenApiCallback cb) {
                               api.openapi_user_benifit("t", r, cb);
                             })
        .post(kWebApiHost, "/v2/uploads/show_benefits.json", ""),
    // The request and its reading without the completion, the reply's text handed back (and logged).
    Row::of<oa_subscribe_selfchannel_list>("reply_text_subscribe_selfchannel_list",
                                           [](PalvoOpenApi& api, oa_subscribe_selfchannel_list* r, OpenApiCallback cb) {
                                             LogCapture log;
                                             api.openapi_subscribe_selfchannel_list("t", r, cb, "1", "50", "1");
                                             g_subscription_log = log.text();
                                           })
        .get(kSubscriptionHost, "/getSubList/zeb")
        .on_failure([](const Outcome& out, int code) {
          ASSERT_NE(out.header, nullptr);
          EXPECT_EQ(out.header->code, code);
          EXPECT_EQ(out.payloads.size(), 1u);
          EXPECT_NE(g_subscription_log.find("access_result={\"a\":{\"a\":{\"a\":"), std::string::npos)
              << "the reply's text reaches the operation";
        }),
    // The parsed reply alone, read whatever its header says.
    Row::of<oa_takevip_result>("own_reading_takevip_result",
                               [](PalvoOpenApi& api, oa_takevip_result* r, OpenApiCallback cb) {
                                 api.openapi_takevip_result("1700000000", "u", "o", r, cb);
                               })
        .get(kRelayHostTls, "/proxy/operators_buy_vip.json"),
    // The reply's text read by the JSON tree reader.
    Row::plain("tree_reader_danmu_profile",
               [](PalvoOpenApi& api, OpenApiCallback cb) {
                 api.openapi_danmu_profile("i", "a", "o", "u", "c", 9, [cb](danmu_profile* p) {
                   cb(p ? boost::any(*p) : boost::any());
                 });
               })
        .get(kDanmuHost, "/profile")
        .on_failure([](const Outcome& out, int) {
          ASSERT_EQ(out.payloads.size(), 1u);
          EXPECT_TRUE(out.payloads[0].empty()) << "a reply it cannot read gives no profile";
        }),
};

class DeeplyNestedReply : public OperationContract {};

TEST_P(DeeplyNestedReply, IsAReplyThatCannotBeReadNeverATransferThatFailed) {
  for (const int depth : {1002, 100000}) {
    SCOPED_TRACE(depth);
    const size_t before = row_requests().size();
    const Outcome out = call_with(nested_json(depth));
    EXPECT_EQ(row_requests().size() - before, 1u) << "a reply that came is not asked for again";
    row().check_failure(out, -3);
    if (out.header) {
      EXPECT_EQ(out.header->type, "") << "a reading failure leaves the texts as they were";
      EXPECT_EQ(out.header->description, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReading, DeeplyNestedReply, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace palvo::test
