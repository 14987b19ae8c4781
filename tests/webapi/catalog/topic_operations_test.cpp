// The recommended topics and the topic search: replies that do not fit are read as far as they
// fit with no code of their own, lists come only from non-empty arrays, and an element counts only
// when it names its topic.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/catalog/catalog_test_fixture.h"

namespace palvo::test {
namespace {

// One of the two operations, seen alike: its reply built around a message and a topic list, and
// what it left in the record.
struct TopicReading {
  const char* name;
  const char* path;
  std::string (*reply)(const std::string& error, const std::string& list);
  // Calls the operation on a record whose message is "old" and that holds one topic "old"; gives
  // back the code, the message and the topic names.
  std::function<void(PalvoOpenApi&, int& code, std::string& message, std::vector<std::string>& names, int& calls)> call;
};

template <class Record, class Call>
std::function<void(PalvoOpenApi&, int&, std::string&, std::vector<std::string>&, int&)> reading(
    std::string Record::*message, std::vector<oa_show_recommend_topic_list_item> Record::*topics, Call call) {
  return [message, topics, call](PalvoOpenApi& api, int& code, std::string& text, std::vector<std::string>& names,
                                 int& calls) {
    Record record;
    record.*message = "old";
    oa_show_recommend_topic_list_item stale;
    stale.name = "old";
    (record.*topics).push_back(stale);
    call(api, &record, [&calls](boost::any) { ++calls; });
    code = record.header.code;
    text = record.*message;
    names.clear();
    for (const auto& topic : record.*topics) names.push_back(topic.name);
  };
}

const TopicReading kReadings[] = {
    {"recommended", "/topic_info/recommend_topic_list",
     [](const std::string& error, const std::string& list) {
       return R"({"error":)" + error + R"(,"msg":"m","result":{"total":1,"topic_list":)" + list + "}}";
     },
     reading(&oa_show_recommend_topic_list::msg, &oa_show_recommend_topic_list::topic_list,
             [](PalvoOpenApi& api, oa_show_recommend_topic_list* r, OpenApiCallback cb) {
               api.openapi_recommend_topic_list(r, cb);
             })},
    {"search", "/community/search",
     [](const std::string& error, const std::string& list) {
       return R"({"error":)" + error + R"(,"errmsg":"m","data":)" + list + "}";
     },
     reading(&oa_show_search_topic_list::errmsg, &oa_show_search_topic_list::data,
             [](PalvoOpenApi& api, oa_show_search_topic_list* r, OpenApiCallback cb) {
               api.openapi_show_search_topic_list("n", r, cb);
             })},
};

using TopicOperationsTest = CatalogTest;

TEST_F(TopicOperationsTest, ARepliesTopicsAreReadAsFarAsTheyFitWithoutACode) {
  const struct {
    const char* error;
    const char* list;
    const char* message;  // "old" = never reached
    std::vector<std::string> names;
  } cases[] = {
      {"0", R"([{"name":"a"},{"tid":"no name"},{"name":null},null,{"name":""},{"name":"b"}])", "m",
       {"old", "a", "", "b"}},
      {R"("0")", R"([{"name":"a"}])", "old", {"old"}},
      {"0", R"({"x":{"name":"a"}})", "m", {"old"}},
      {"0", R"("a")", "m", {"old"}},
      {"0", "[]", "m", {"old"}},
      {"0", "null", "m", {"old"}},
      {"0", R"([{"name":"a"},7,{"name":"b"}])", "m", {"old", "a"}},
      {"0", R"([{"name":"a"},{"name":{"x":1}},{"name":"b"}])", "m", {"old", "a"}},
      {"0", R"([{"name":"a"},{"name":"b","join_num":[1]}])", "m", {"old", "a"}},
  };
  for (const auto& op : kReadings) {
    for (const auto& c : cases) {
      const std::string reply = op.reply(c.error, c.list);
      topic_.on(op.path, Reply::json(reply));
      int code = -99, calls = 0;
      std::string message;
      std::vector<std::string> names;
      op.call(api_, code, message, names, calls);
      EXPECT_EQ(code, 0) << op.name << " " << reply;
      EXPECT_EQ(message, c.message) << op.name << " " << reply;
      EXPECT_EQ(names, c.names) << op.name << " " << reply;
      EXPECT_EQ(calls, 1) << op.name << " " << reply;
    }
  }
}

TEST_F(TopicOperationsTest, RecommendedTopicsReadTheirCountAndListInsideResult) {
  topic_.on("/topic_info/recommend_topic_list", Reply::json(R"({"error":0,"msg":"ok"})"));
  oa_show_recommend_topic_list topics;
  topics.total = 5;
  topics.hot_topic_num = 4;
  topics.join_topic_num = 3;
  api_.openapi_recommend_topic_list(&topics, nullptr);
  EXPECT_EQ(topics.header.code, 0);
  EXPECT_EQ(topics.error, 0);
  EXPECT_EQ(topics.msg, "ok");
  EXPECT_EQ(topics.total, 0) << "no \"result\" reads as an empty one";
  EXPECT_TRUE(topics.topic_list.empty());
  EXPECT_EQ(topics.hot_topic_num, 4) << "not this list's";
  EXPECT_EQ(topics.join_topic_num, 3);

  topic_.on("/topic_info/recommend_topic_list",
            Reply::json(R"({"error":1,"msg":"msg","total":9,"result":{"total":2,"topic_list":[{"name":"name",
                "tid":"tid","banner":"banner","desc":"desc","share_text":"share_text","video_num":"video_num",
                "join_num":"join_num","comment_num":"comment_num","tname":"tname"}]}})"));
  api_.openapi_recommend_topic_list(&topics, nullptr);
  EXPECT_EQ(topics.error, 1);
  EXPECT_EQ(topics.total, 2);
  ASSERT_EQ(topics.topic_list.size(), 1u);
  using T = oa_show_recommend_topic_list_item;
  expect_own_names(topics.topic_list[0], KeyedTexts<T>{{"name", &T::name},
                                                       {"tid", &T::tid},
                                                       {"banner", &T::banner},
                                                       {"desc", &T::desc},
                                                       {"share_text", &T::share_text},
                                                       {"video_num", &T::video_num},
                                                       {"join_num", &T::join_num},
                                                       {"comment_num", &T::comment_num}});
}

}  // namespace
}  // namespace palvo::test
