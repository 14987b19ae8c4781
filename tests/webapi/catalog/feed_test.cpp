// The data feeds: what the hot items, the headline feed and the batch view counts ask for, and
// what their readings keep when a reply does not fit.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/webapi/catalog/channel_feed_fixture.h"

namespace palvo::test {
namespace {

constexpr char kHotPath[] = "/dataapi/getData";
constexpr char kHeadlinePath[] = "/feed/packed/list.json";
constexpr char kBatchPath[] = "/v2/p/vvcounter/batchvv.json";

std::vector<std::string> titles(const std::vector<oa_channel_hotinfo>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.title);
  return out;
}

std::string hot_reply(const std::vector<std::string>& titles) {
  std::string data;
  for (const auto& title : titles) data += std::string(data.empty() ? "" : ",") + R"({"title":")" + title + "\"}";
  return R"({"code":0,"result":{"data":[)" + data + "]}}";
}

class HotInfoTest : public ChannelFeedFixture {
 protected:
  HotInfoTest() { api_.set_wall_clock([] { return local_noon(2024, 2, 29); }); }

  void read(int channel, const std::string& reply, int start = 0, int end = 19) {
    plain_.on(kHotPath, Reply::json(reply));
    api_.openapi_channel_hotinfo_list(channel, start, end, &record_, nullptr);
  }

  oa_channel_hotinfo_list record_;
};

TEST_F(HotInfoTest, TheQueryNamesTheIndexIndicesChannelAndToday) {
  const struct {
    int channel;
    int start;
    int end;
    const char* query;
  } cases[] = {
      {97, 0, 19, "num=700009&orderPro=vv&startindex=0&endindex=19&channelId=97&time=2024-02-29"},
      {84, 20, 39, "num=700009&orderPro=vv&startindex=20&endindex=39&channelId=84&time=2024-02-29"},
      {86, -5, 2147483647, "num=700008&orderPro=vv&startindex=-5&endindex=2147483647&channelId=86&time=2024-02-29"},
      {-1, 0, -2147483647 - 1, "num=700008&orderPro=vv&startindex=0&endindex=-2147483648&channelId=-1&time=2024-02-29"},
  };
  for (const auto& c : cases) read(c.channel, hot_reply({}), c.start, c.end);
  const auto requests = requests_to(plain_, kHotPath);
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].query, cases[i].query);
}

TEST_F(HotInfoTest, EachCallReplacesOnlyItsChannelsEntry) {
  read(84, hot_reply({"a", "b"}));
  read(96, hot_reply({"c"}));
  EXPECT_EQ(titles(record_.channels.at(84)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(titles(record_.channels.at(96)), (std::vector<std::string>{"c"}));
  read(84, hot_reply({"d"}));
  EXPECT_EQ(titles(record_.channels.at(84)), (std::vector<std::string>{"d"}));
  // No "data", or one that is no list with elements, leaves an empty entry.
  for (const std::string reply : {R"({"code":0})", R"({"code":0,"result":{"data":{"title":"x"}}})",
                                  R"({"code":0,"result":{"data":[]}})"}) {
    read(84, hot_reply({"e"}));
    read(84, reply);
    EXPECT_EQ(record_.header.code, 0) << reply;
    ASSERT_EQ(record_.channels.count(84), 1u) << reply;
    EXPECT_TRUE(record_.channels.at(84).empty()) << reply;
  }
  EXPECT_EQ(titles(record_.channels.at(96)), (std::vector<std::string>{"c"}));
}

TEST_F(HotInfoTest, AReplyThatDoesNotFitChangesNoEntryAndSetsNoCode) {
  const struct {
    const char* reply;
    int reply_code;  // read before the failure, or kept
  } cases[] = {
      {R"({"code":"0","result":{"data":[{"title":"x"}]}})", 7},
      {R"({"code":4,"result":{"data":[{"title":"x"},{"title":["y"]}]}})", 4},
      {R"({"code":5,"result":{"data":[{"title":"x"},3]}})", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    record_.reply_code = 7;
    read(84, hot_reply({"kept"}));
    record_.reply_code = 7;
    read(84, c.reply);
    EXPECT_EQ(record_.header.code, 0);
    EXPECT_EQ(record_.reply_code, c.reply_code);
    EXPECT_EQ(titles(record_.channels.at(84)), (std::vector<std::string>{"kept"}));
    // A failure that is ignored keeps the stored reply.
    EXPECT_FALSE(ExistingCachePath(plain_.url(requests_to(plain_, kHotPath).back().target), true).empty());
  }
}

class HeadlineTest : public ChannelFeedFixture {
 protected:
  void read(const std::string& reply, const oa_headline_list_param& param = {}) {
    plain_.on(kHeadlinePath, Reply::json(reply));
    api_.openapi_headline_list(param, &record_, nullptr);
  }

  oa_headline_list record_;
};

TEST_F(HeadlineTest, EmptyTextsAreLeftOutAndNumbersAlwaysSent) {
  read(R"({"data":[]})");
  const auto requests = requests_to(plain_, kHeadlinePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "guid=" + api_.device_id() +
                                   "&apptype=2&pg=34&module=10&picSize=0&feedtype=0&max_offset=0&min_offset=0");
}

TEST_F(HeadlineTest, NumbersAreReadFromTheStartOfTheirText) {
  const struct {
    const char* value;
    int number;
  } cases[] = {{"12", 12},  {"\"12\"", 12},         {"12.9", 12}, {"\"12px\"", 12},        {"\" -3x\"", -3},
               {"null", 0}, {"true", 0},            {"\"px\"", 0}, {"\"99999999999\"", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    record_ = oa_headline_list();
    const std::string v = c.value;
    read(R"({"totalNum":)" + v + R"(,"data":[{"playAmount":)" + v + R"(,"downCOunt":)" + v + R"(,"totalTime":)" + v +
         "}]}");
    EXPECT_EQ(record_.totalNum, c.number);
    ASSERT_EQ(record_.data.size(), 1u);
    EXPECT_EQ(record_.data[0].playAmount, c.number);
    EXPECT_EQ(record_.data[0].downCOunt, c.number);
    EXPECT_EQ(record_.data[0].totalTime, static_cast<float>(c.number));
  }
  // Whole seconds only, and the key with a capital O only.
  record_ = oa_headline_list();
  read(R"({"data":[{"totalTime":245.8,"downCount":7}]})");
  ASSERT_EQ(record_.data.size(), 1u);
  EXPECT_EQ(record_.data[0].totalTime, 245.0f);
  EXPECT_EQ(record_.data[0].downCOunt, 0);
}

TEST_F(HeadlineTest, EntriesAreAppendedUntilOneDoesNotFit) {
  read(R"({"e":1,"data":[{"id":"a","uploader":{}},{"id":"b","uploader":{"name":"u"}}]})");
  // The third entry's feedback reasons are an object with members: the reading stops there.
  read(R"({"e":2,"ver":"v2","data":[{"id":"c"},{"id":"d","tags":[{"name":"t"}]},
          {"id":"x","fbReason":{"fbid":"1"}},{"id":"y"}],"req_id":"r2"})");
  EXPECT_EQ(record_.header.code, 0);
  EXPECT_EQ(record_.e, 2);
  EXPECT_EQ(record_.ver, "v2");
  // The top-level members are read before "data".
  EXPECT_EQ(record_.req_id, "r2");
  std::vector<std::string> ids;
  for (const auto& entry : record_.data) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(record_.data[0].uploader.name, "");
  EXPECT_EQ(record_.data[1].uploader.name, "u");
  ASSERT_EQ(record_.data[3].tags.size(), 1u);
  EXPECT_EQ(record_.data[3].tags[0].name, "t");
}

class BatchViewCountTest : public ChannelFeedFixture {
 protected:
  void read(const std::string& vids, const std::string& reply) {
    tls_.on(kBatchPath, Reply::json(reply));
    api_.openapi_uploaded_qulity_list(vids, &record_, nullptr);
  }

  std::vector<std::string> counts() const {
    std::vector<std::string> out;
    for (const auto& item : record_.result) out.push_back(item.vid + "=" + item.vv);
    return out;
  }

  uploaded_qulity_list record_;
};

TEST_F(BatchViewCountTest, TheCallerTextFollowsTheOpenBracketEscapedOnce) {
  for (const std::string vids : {"abc", "\"a\",\"b\"]", "x&client_id=1#"}) read(vids, R"({"code":0})");
  const auto requests = requests_to(tls_, kBatchPath);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].query, "client_id=3f9d0a6c7e21b4c8&vids=[abc");
  EXPECT_EQ(requests[1].query, "client_id=3f9d0a6c7e21b4c8&vids=[%22a%22%2C%22b%22%5D");
  EXPECT_EQ(requests[2].query, "client_id=3f9d0a6c7e21b4c8&vids=[x%26client_id%3D1%23");
}

TEST_F(BatchViewCountTest, TheRepliesCodeIsTheHeadersAndEntriesAreReadWhateverItIs) {
  const struct {
    const char* reply;
    int code;
    std::vector<std::string> counts;
  } cases[] = {
      {R"({"code":0,"result":[{"vid":"a","vv":12},{"vid":"b","vv":"3"}]})", 0, {"a=12", "b=3"}},
      {R"({"code":5,"result":[{"vid":"a","vv":1}]})", 5, {"a=1"}},
      {R"({"result":[{"vid":"c"}]})", 0, {"c="}},
      // A second call empties the list first, also when its reply has none.
      {R"({"code":0})", 0, {}},
      {R"({"code":0,"result":{"vid":"a"}})", -3, {}},
      // Entries read before a failure stay.
      {R"({"code":0,"result":[{"vid":"a"},{"vid":"b","vv":{}}]})", -3, {"a="}},
      {R"({"code":"0","result":[{"vid":"a"}]})", -3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    record_.result = {{"old", "1"}};
    read("v", c.reply);
    EXPECT_EQ(record_.header.code, c.code);
    EXPECT_EQ(counts(), c.counts);
    const std::string url = tls_.url(requests_to(tls_, kBatchPath).back().target);
    EXPECT_EQ(ExistingCachePath(url, true).empty(), c.code == -3);
  }
}

}  // namespace
}  // namespace palvo::test
