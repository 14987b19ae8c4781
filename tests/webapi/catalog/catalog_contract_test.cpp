// Catalogue operations: their contract rows, and what their own readings, signatures and keys
// must get right.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_env.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kTopicHost;

std::string topic_signature(const std::string& text) {
  return openssl_hex_hmac_md5(text, test_key("topic_sign_key"), false);
}

const Row kRows[] = {
    Row::of<oa_show_recommend_topic_list>("list_topics",
                                          [](PalvoOpenApi& api, oa_show_recommend_topic_list* r, OpenApiCallback cb) {
                                            api.openapi_list_topics(r, cb);
                                          })
        .get(kTopicHost, "/topic_info/list_topics?client_id=3f9d0a6c7e21b4c8&pub_key=" + test_key("topic_pub_key") +
                             "&sign_type=md5&sign={sign}")
        .signed_by(topic_signature)
        .good(R"({"error":0,"msg":"ok","total":2,"hot_topic_num":1,"join_topic_num":3,
                  "result":[{"tname":"first","tid":"1"},{"tid":"no name"},{"tname":null},{"tname":""}]})",
              [](const oa_show_recommend_topic_list& r) {
                EXPECT_EQ(r.msg, "ok");
                EXPECT_EQ(r.total, 2);
                EXPECT_EQ(r.join_topic_num, 3);
                ASSERT_EQ(r.topic_list.size(), 2u);
                EXPECT_EQ(r.topic_list[0].name, "first");
                EXPECT_EQ(r.topic_list[1].name, "");
              })
        .bad(R"({"error":"0","msg":"m"})", ReadFailure::ignore),
};

INSTANTIATE_TEST_SUITE_P(Catalog, OperationContract, ::testing::ValuesIn(kRows), RowName());

class TopicListTest : public ::testing::Test {
 protected:
  TopicListTest() { write_services(true); }

  void write_services(bool with_keys) {
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    if (with_keys)
      services_.write({{"topic_host", host},
                       {"topic_pub_key", test_key("topic_pub_key")},
                       {"topic_sign_key", test_key("topic_sign_key")},
                       {"webapi_client_secret", test_key("webapi_client_secret")}});
    else
      services_.write({{"topic_host", host}, {"topic_pub_key", test_key("topic_pub_key")}});
  }

  HttpTestServer server_;
  ServicesFile services_{ServicesFile::Values{}};
  PalvoOpenApi api_{1, 1};
};

TEST_F(TopicListTest, WithoutItsKeysNothingIsSentAndTheCallbackSeesTheLocalFailure) {
  write_services(false);
  server_.on("/topic_info/list_topics", Reply::json(R"({"error":0})"));
  std::vector<int> codes;
  oa_show_recommend_topic_list topics;
  api_.openapi_list_topics(&topics, [&](boost::any value) {
    codes.push_back(boost::any_cast<oa_show_recommend_topic_list>(value).header.code);
  });
  EXPECT_EQ(server_.request_count(), 0u);
  EXPECT_EQ(topics.header.code, -2);
  EXPECT_EQ(topics.header.type, "Config");
  EXPECT_EQ(topics.header.description, "MissingSetting");
  EXPECT_EQ(codes, std::vector<int>{-2});
}

TEST_F(TopicListTest, NoKeyOrSecretReachesATraceOrTheLog) {
  server_.on("/topic_info/list_topics", Reply::json(R"({"error":0})"));
  auto* log = qx::common::Log_Manager::instance();
  log->configure(qx::common::Log_Manager::DEBUGER, 0, 0xF);
  TraceCapture capture;
  oa_show_recommend_topic_list topics;
  api_.openapi_list_topics(&topics, nullptr);
  server_.on("/topic_info/list_topics", Reply::json("{}"));  // a failure traces too
  api_.openapi_list_topics(&topics, nullptr);
  log->configure(0, 0, 0);
  ASSERT_EQ(server_.request_count(), 2u);
  const std::string text = capture.text();
  EXPECT_NE(text.find("list_topics"), std::string::npos) << "the request was traced";
  for (const char* setting : {"topic_pub_key", "topic_sign_key", "webapi_client_secret"})
    EXPECT_EQ(text.find(test_key(setting)), std::string::npos) << setting << " in:\n" << text;
}

TEST_F(TopicListTest, EveryKeyLandsInItsMember) {
  server_.on("/topic_info/list_topics",
             Reply::json(R"({"error":1,"msg":"msg","total":2,"hot_topic_num":3,"join_topic_num":4,
                             "result":[{"tname":"tname","tid":"tid","banner":"banner","desc":"desc",
                                        "share_text":"share_text","video_num":"video_num","join_num":"join_num",
                                        "comment_num":"comment_num","name":"name"}]})"));
  oa_show_recommend_topic_list topics;
  api_.openapi_list_topics(&topics, nullptr);
  ASSERT_EQ(topics.header.code, 0);
  EXPECT_EQ(topics.error, 1);
  EXPECT_EQ(topics.msg, "msg");
  EXPECT_EQ(topics.total, 2);
  EXPECT_EQ(topics.hot_topic_num, 3);
  EXPECT_EQ(topics.join_topic_num, 4);
  ASSERT_EQ(topics.topic_list.size(), 1u);
  const auto& topic = topics.topic_list[0];
  EXPECT_EQ(topic.name, "tname");
  EXPECT_EQ(topic.tid, "tid");
  EXPECT_EQ(topic.banner, "banner");
  EXPECT_EQ(topic.desc, "desc");
  EXPECT_EQ(topic.share_text, "") << "this list does not read it";
  EXPECT_EQ(topic.video_num, "video_num");
  EXPECT_EQ(topic.join_num, "join_num");
  EXPECT_EQ(topic.comment_num, "comment_num");
}

TEST_F(TopicListTest, AReplyThatDoesNotFitIsReadAsFarAsItFitsWithoutACode) {
  const struct {
    const char* reply;
    const char* msg;  // "old" = never reached
    size_t topics;    // after one element that was there before
  } cases[] = {
      {R"({"error":"0","msg":"m","result":[{"tname":"a"}]})", "old", 1},
      {R"({"error":0,"msg":"m","result":{"x":{"tname":"a"}}})", "m", 1},
      {R"({"error":0,"msg":"m","result":"a"})", "m", 1},
      {R"({"error":0,"msg":"m","result":[{"tname":"a"},7,{"tname":"b"}]})", "m", 2},
      {R"({"error":0,"msg":"m","result":[{"tname":"a"},{"tname":{"x":1}}]})", "m", 2},
      {R"({"error":0,"msg":"m","total":"2","result":[{"tname":"a"}]})", "m", 1},
  };
  for (const auto& c : cases) {
    server_.on("/topic_info/list_topics", Reply::json(c.reply));
    oa_show_recommend_topic_list topics;
    topics.msg = "old";
    topics.topic_list.push_back({});
    int calls = 0;
    api_.openapi_list_topics(&topics, [&](boost::any) { ++calls; });
    EXPECT_EQ(topics.header.code, 0) << c.reply;
    EXPECT_EQ(topics.msg, c.msg) << c.reply;
    EXPECT_EQ(topics.topic_list.size(), c.topics) << c.reply;
    EXPECT_EQ(calls, 1) << c.reply;
  }
}

}  // namespace
}  // namespace palvo::test
