// The channel filter descriptors: which class and which filters each channel gets, how filter
// values are read, and who owns the descriptors.

#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/webapi/catalog/channel_feed_fixture.h"

namespace palvo::test {
namespace {

static_assert(!std::is_copy_constructible_v<oa_channel_filter_info_list> &&
                  !std::is_copy_assignable_v<oa_channel_filter_info_list>,
              "two copies would delete the same descriptors");
static_assert(std::is_nothrow_move_constructible_v<oa_channel_filter_info_list> &&
              std::is_nothrow_move_assignable_v<oa_channel_filter_info_list>);

using Values = std::vector<oa_channel_filter_info_list_item>;

// Every filter a descriptor holds values for, by its key, with the values as "id/name/code/flag".
std::map<std::string, std::vector<std::string>> filled_filters(const showlist_channel_info& d) {
  std::map<std::string, std::vector<std::string>> out;
  const auto note = [&out](const char* key, const Values& values) {
    for (const auto& v : values) out[key].push_back(v.id + "/" + v.name + "/" + v.code + (v.flag ? "/object" : "/positional"));
  };
  note("showlist_genre", d.showlist_genre);
  note("showlist_quality", d.showlist_quality);
  if (const auto* o = dynamic_cast<const olist_channel_info*>(&d)) {
    note("area", o->area);
    note("genre", o->genre);
    note("releaseyear", o->releaseyear);
    note("updatestatus", o->updatestatus);
    note("paytype", o->paytype);
  }
  if (const auto* x = dynamic_cast<const channel_documentary_info*>(&d)) {
    note("video_filter", x->video_filter);
    note("production", x->production);
    note("hot", x->hot);
  }
  if (const auto* x = dynamic_cast<const channel_education_info*>(&d)) {
    note("video_filter", x->video_filter);
    note("production", x->production);
  }
  if (const auto* x = dynamic_cast<const channel_news_info*>(&d)) note("video_filter", x->video_filter);
  if (const auto* x = dynamic_cast<const channel_music_info*>(&d)) {
    note("video_filter", x->video_filter);
    note("singertype", x->singertype);
    note("mvtype", x->mvtype);
    note("language", x->language);
  }
  if (const auto* x = dynamic_cast<const channel_annimation_info*>(&d)) note("animeage", x->animeage);
  return out;
}

// Every filter key with its code and kind. A reply holding all of them shows which ones a
// channel reads.
const std::vector<std::pair<std::string, std::string>> kObjectFilters = {
    {"showlist_genre", "g"}, {"showlist_quality", "q"}, {"releaseyear", "r"}, {"updatestatus", "u"},
    {"paytype", "pt"},       {"video_filter", "sl"},    {"animeage", "ag"}};
const std::vector<std::pair<std::string, std::string>> kPositionalFilters = {
    {"area", "a"}, {"genre", "g"}, {"production", "pr"}, {"hot", "h"}, {"singertype", "sg"}, {"mvtype", "mt"},
    {"language", "lg"}};

std::string reply_with_every_filter(int id) {
  std::string reply = R"({"version":1,"id":)" + std::to_string(id) + R"(,"name":"channel")";
  for (const auto& [key, code] : kObjectFilters) reply += ",\"" + key + R"(":[{"id":"7","name":"N"}])";
  for (const auto& [key, code] : kPositionalFilters) reply += ",\"" + key + R"(":["X","Y"])";
  return reply + "}";
}

std::map<std::string, std::vector<std::string>> expected_filters(const std::vector<std::string>& keys) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [key, code] : kObjectFilters)
    for (const auto& k : keys)
      if (k == key) out[key] = {"7/N/" + code + "/object"};
  for (const auto& [key, code] : kPositionalFilters)
    for (const auto& k : keys)
      if (k == key) out[key] = {"1/X/" + code + "/positional", "2/Y/" + code + "/positional"};
  return out;
}

class ChannelFilterTest : public ChannelFeedFixture {
 protected:
  // One reply for "/filter/1" read into `record`; the codes the callback saw are kept.
  void read_reply(const std::string& reply, oa_channel_filter_info_list& record) {
    plain_.on("/filter/1", Reply::json(reply));
    api_.openapi_channel_filter_info_list(1, &record, keep_payloads());
  }

  // The callback was handed the record's own address, once per call.
  void expect_record_address_handed(const oa_channel_filter_info_list& record, size_t calls) {
    ASSERT_EQ(payloads_.size(), calls);
    for (auto& payload : payloads_) EXPECT_EQ(boost::any_cast<oa_channel_filter_info_list*>(payload), &record);
  }
};

TEST_F(ChannelFilterTest, EachChannelGetsItsClassFlagAndFilters) {
  const struct {
    int id;
    std::type_index type;
    const char* type_flag;
    std::vector<std::string> filters;
  } cases[] = {
      {84, typeid(channel_documentary_info), "0",
       {"video_filter", "showlist_genre", "showlist_quality", "area", "genre", "production", "hot"}},
      // Its showlist_genre stays empty although the reply has one.
      {85, typeid(olist_channel_info), "0", {"releaseyear", "area", "genre", "updatestatus", "paytype"}},
      {86, typeid(showlist_channel_info), "1", {"showlist_genre", "showlist_quality"}},
      {87, typeid(channel_education_info), "0",
       {"video_filter", "showlist_genre", "showlist_quality", "genre", "production"}},
      {91, typeid(channel_news_info), "1",
       {"releaseyear", "video_filter", "showlist_genre", "showlist_quality", "area", "genre"}},
      {95, typeid(channel_music_info), "0",
       {"releaseyear", "video_filter", "showlist_genre", "showlist_quality", "area", "genre", "singertype", "mvtype",
        "language"}},
      {100, typeid(channel_annimation_info), "0",
       {"releaseyear", "area", "genre", "updatestatus", "paytype", "animeage"}},
      {101, typeid(channel_annimation_info), "0",
       {"releaseyear", "area", "genre", "updatestatus", "paytype", "animeage"}},
      {102, typeid(showlist_channel_info), "1", {"showlist_quality"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    oa_channel_filter_info_list record;
    payloads_.clear();
    read_reply(reply_with_every_filter(c.id), record);
    EXPECT_EQ(record.header.code, 0);
    ASSERT_EQ(record.channels.size(), 1u);
    const showlist_channel_info& d = *record.channels.at(c.id);
    EXPECT_EQ(std::type_index(typeid(d)), c.type);
    EXPECT_EQ(d.id, c.id);
    EXPECT_EQ(d.name, "channel");
    EXPECT_EQ(d.type_flag, c.type_flag);
    EXPECT_TRUE(d.extra.empty());
    EXPECT_EQ(filled_filters(d), expected_filters(c.filters));
    expect_record_address_handed(record, 1);
  }
}

TEST_F(ChannelFilterTest, AChannelTheClientDoesNotKnowStoresNothing) {
  for (const std::string id : {"83", "92", "213", "null"}) {
    SCOPED_TRACE(id);
    oa_channel_filter_info_list record;
    read_reply(R"({"version":1,"id":)" + id + R"(,"showlist_genre":[{"id":"1","name":"A"}]})", record);
    EXPECT_EQ(record.header.code, 0);
    EXPECT_TRUE(record.channels.empty());
  }
}

TEST_F(ChannelFilterTest, FilterValuesAreReadByTheirKind) {
  const struct {
    const char* name;
    std::string members;  // of a reply for channel 85 or 86
    int id;
    std::map<std::string, std::vector<std::string>> filters;
  } cases[] = {
      {"a year without a name or with a null one is skipped; the next keeps its own id",
       R"("releaseyear":[{"id":"1"},{"id":"2","name":null},null,{"id":"3","name":2015}])",
       85,
       {{"releaseyear", {"3/2015/r/object"}}}},
      {"a null element of another object filter is a value without id and name",
       R"("updatestatus":[null,{"id":5,"name":true}])",
       85,
       {{"updatestatus", {"//u/object", "5/true/u/object"}}}},
      {"positional values are numbered from 1 and read as text",
       R"("area":["X",2,null])",
       85,
       {{"area", {"1/X/a/positional", "2/2/a/positional", "3//a/positional"}}}},
      {"a filter holding an object or a text adds nothing",
       R"("showlist_genre":{"id":"1","name":"A"},"showlist_quality":"q")",
       86,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oa_channel_filter_info_list record;
    read_reply(R"({"id":)" + std::to_string(c.id) + "," + c.members + "}", record);
    EXPECT_EQ(record.header.code, 0);
    ASSERT_EQ(record.channels.count(c.id), 1u);
    EXPECT_EQ(filled_filters(*record.channels.at(c.id)), c.filters);
  }
}

TEST_F(ChannelFilterTest, AReplyThatDoesNotFitIsMinusThreeStoresNothingAndDropsTheStoredReply) {
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"version as a text", R"({"version":"2","id":86,"showlist_genre":[{"id":"1","name":"A"}]})"},
      {"a negative version", R"({"version":-1,"id":86})"},
      {"a number in an object filter", R"({"version":1,"id":86,"showlist_genre":[5]})"},
      {"an object in a positional filter", R"({"version":1,"id":85,"area":[{"name":"X"}]})"},
      {"a name that is an object", R"({"version":1,"id":86,"name":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    payloads_.clear();
    oa_channel_filter_info_list record;
    read_reply(c.reply, record);
    EXPECT_EQ(record.header.code, -3);
    EXPECT_TRUE(record.channels.empty());
    EXPECT_TRUE(ExistingCachePath(plain_.url("/filter/1"), true).empty());
    expect_record_address_handed(record, 1);
  }
}

TEST_F(ChannelFilterTest, TheRecordCollectsChannelsAndKeepsTheFirstDescriptorOfEach) {
  oa_channel_filter_info_list record;
  read_reply(R"({"id":86,"name":"first","showlist_genre":[{"id":"1","name":"A"}]})", record);
  read_reply(R"({"id":102,"name":"other"})", record);
  // Read whole, then freed: under the address sanitizer a leak or a double delete shows.
  read_reply(R"({"id":86,"name":"second","showlist_genre":[{"id":"2","name":"B"}]})", record);
  // A failed reading leaves what earlier calls stored.
  read_reply(R"({"version":"x","id":84})", record);
  EXPECT_EQ(record.header.code, -3);
  ASSERT_EQ(record.channels.size(), 2u);
  EXPECT_EQ(record.channels.at(86)->name, "first");
  EXPECT_EQ(filled_filters(*record.channels.at(86)), (std::map<std::string, std::vector<std::string>>{
                                                          {"showlist_genre", {"1/A/g/object"}}}));
  EXPECT_EQ(record.channels.at(102)->name, "other");
  expect_record_address_handed(record, 4);

  // Moving hands the descriptors over: each is deleted once, by the record that holds it last.
  const showlist_channel_info* first = record.channels.at(86);
  oa_channel_filter_info_list moved(std::move(record));
  EXPECT_TRUE(record.channels.empty());
  EXPECT_EQ(moved.channels.at(86), first);
  oa_channel_filter_info_list assigned;
  read_reply(R"({"id":95})", assigned);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.channels.size(), 2u);
  EXPECT_EQ(assigned.channels.at(86), first);
}

}  // namespace
}  // namespace palvo::test
