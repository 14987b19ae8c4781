// Video lookups: their contract rows, the video reader and the batch's per-element codes.

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

const std::string kShowPath = "/v2/videos/show.json";
const std::string kBatchPath = "/v2/videos/show_batch.json";

const Row kRows[] = {
    Row::of<oa_videos_show>("videos_show",
                            [](PalvoOpenApi& api, oa_videos_show* r, OpenApiCallback cb) {
                              api.openapi_videos_show(kOdd, r, cb, kOdd + "x", false);
                            })
        .get(kWebApiHost, kShowPath + "?" + kClient + "&video_id=" + kEnc + "&ext=" + kEnc + "x")
        .good(R"({"id":"v1","title":"T","created":"c","player":"p","copyright_type":"o","tags":"a,b","view_count":5,
                  "reference_count":2,"is_panorama":false,"user":{"id":"u1","name":"Ann","link":"ul"},
                  "blocked_reason":{"no":1,"desc":"d"},"show":{"id":"s1","name":"S","link":"sl","spare_text1":"x"},
                  "source":{"id":"o1","name":"O","link":"ol"},"spare_group1":{"spare_text1":"x"},
                  "dvd":{"audiolang":[{"id":"a1","url":"u","lang":"en"}],"person":[{"id":"p1","name":"P","start":"0",
                  "type":"actor","link":"pl"}]},"operation_limit":["down"],"streamtypes":["hd"],"subcates":["s"]})",
              [](const oa_videos_show& r) {
                EXPECT_EQ(r.id, "v1");
                EXPECT_EQ(r.title, "T");
                EXPECT_EQ(r.created, "c");
                EXPECT_EQ(r.player, "p");
                EXPECT_EQ(r.copyright_type, "o");
                EXPECT_EQ(r.tags, "a,b");
                EXPECT_EQ(r.view_count, "5");
                EXPECT_EQ(r.reference_count, "2");
                EXPECT_EQ(r.is_panorama, "false");
                EXPECT_EQ(r.user.id, "u1");
                EXPECT_EQ(r.user.name, "Ann");
                EXPECT_EQ(r.user.link, "ul");
                EXPECT_EQ(r.blocked_reason.no, "1");
                EXPECT_EQ(r.blocked_reason.desc, "d");
                EXPECT_EQ(r.show.id, "s1");
                EXPECT_EQ(r.show.name, "S");
                EXPECT_EQ(r.show.link, "sl");
                EXPECT_EQ(r.show.spare_text1, "") << "never filled";
                EXPECT_EQ(r.spare_group1.spare_text1, "") << "never filled";
                EXPECT_EQ(r.source.id, "o1");
                EXPECT_EQ(r.source.name, "O");
                EXPECT_EQ(r.source.link, "ol");
                ASSERT_EQ(r.dvd.audiolang.size(), 1u);
                EXPECT_EQ(r.dvd.audiolang[0].lang, "en");
                EXPECT_EQ(r.dvd.audiolang[0].url, "u");
                ASSERT_EQ(r.dvd.person.size(), 1u);
                EXPECT_EQ(r.dvd.person[0].type, "actor");
                EXPECT_EQ(r.dvd.person[0].start, "0");
                EXPECT_EQ(r.operation_limit, std::vector<std::string>{"down"});
                EXPECT_EQ(r.streamtypes, std::vector<std::string>{"hd"});
                EXPECT_EQ(r.subcates, std::vector<std::string>{"s"});
              })
        .bad(R"({"id":"v1","user":"u1"})", ReadFailure::keep_cached),
    Row::of<oa_videos_show_batch>("videos_show_batch",
                                  [](PalvoOpenApi& api, oa_videos_show_batch* r, OpenApiCallback cb) {
                                    api.openapi_videos_show_batch(kOdd + ",2", r, cb, "");
                                  })
        .get(kWebApiHost, kBatchPath + "?" + kClient + "&video_ids=" + kEnc + "%2C2")
        .good(R"({"total":2,"videos":[{"id":"v1","title":"\bOne"},{"id":"v2","streamtypes":["sd"]}]})",
              [](const oa_videos_show_batch& r) {
                EXPECT_EQ(r.total, "2");
                ASSERT_EQ(r.videos.size(), 2u);
                EXPECT_EQ(r.videos[0].header.code, 0);
                EXPECT_EQ(r.videos[0].title, "One");
                EXPECT_EQ(r.videos[1].id, "v2");
                EXPECT_EQ(r.videos[1].streamtypes, std::vector<std::string>{"sd"});
              })
        .bad(R"({"total":"2","videos":{"a":{"id":"v1"}}})", ReadFailure::keep_cached),
};

INSTANTIATE_TEST_SUITE_P(VideoLookup, OperationContract, ::testing::ValuesIn(kRows), RowName());

using VideoLookupTest = AccountFixture;

// One leading backspace byte goes; everything else of the title stays byte for byte.
TEST_F(VideoLookupTest, OneLeadingBackspaceLeavesTheTitle) {
  const struct {
    std::string json;  // the reply's "title"
    std::string title;
  } cases[] = {
      {R"("\bTitle")", "Title"},
      {R"("\b\bTitle")", "\bTitle"},
      {R"("Ti\btle")", "Ti\btle"},
      {R"("\b")", ""},
      {R"("")", ""},
      {"\"\\b\xC3\xA9t\xE5\xBD\xB1\"", "\xC3\xA9t\xE5\xBD\xB1"},
      {"\"\\b\xFF\xFE"
       "A\xC3\"",
       "\xFF\xFE"
       "A\xC3"},
      {R"("\ba\u0000b")", std::string("a\0b", 3)},
      {R"("\u0000\b")", std::string("\0\b", 2)},
  };
  for (const auto& c : cases) {
    reply(kShowPath, R"({"id":"v","title":)" + c.json + "}");
    oa_videos_show video;
    api_.openapi_videos_show("v", &video, nullptr, "", false);
    EXPECT_EQ(video.header.code, 0) << c.json;
    EXPECT_EQ(video.title, c.title) << c.json;
  }
}

// What a reading leaves in a record that held something already.
TEST_F(VideoLookupTest, AVideoIsReadUpToItsFirstMisfit) {
  const struct {
    const char* reply;
    int code;
    std::function<void(const oa_videos_show&)> check;
  } cases[] = {
      {R"({"id":"v1"})", 0,
       [](const oa_videos_show& v) {
         EXPECT_EQ(v.user.id, "old") << "no user: kept";
         EXPECT_TRUE(v.dvd.audiolang.empty());
         EXPECT_TRUE(v.dvd.person.empty());
       }},
      {R"({"id":"v1","user":null,"show":{},"source":[]})", 0,
       [](const oa_videos_show& v) {
         EXPECT_EQ(v.user.id, "old");
         EXPECT_EQ(v.show.id, "old");
         EXPECT_EQ(v.source.id, "old");
       }},
      {R"({"id":"v1","user":{}})", 0, [](const oa_videos_show& v) { EXPECT_EQ(v.user.id, "old"); }},
      {R"({"id":"v1","user":{"name":"Ann"}})", 0,
       [](const oa_videos_show& v) {
         EXPECT_EQ(v.user.id, "") << "a user object is read whole";
         EXPECT_EQ(v.user.name, "Ann");
       }},
      {R"({"id":"v1","is_panorama":"1","dvd":{"audiolang":[{"lang":"en"}]},"user":"abc","source":{"id":"s"},
          "streamtypes":["c"]})",
       -3,
       [](const oa_videos_show& v) {
         EXPECT_EQ(v.is_panorama, "1") << "read before the user";
         ASSERT_EQ(v.dvd.audiolang.size(), 1u) << "read before the user";
         EXPECT_EQ(v.user.id, "old");
         EXPECT_EQ(v.source.id, "old") << "read after the user";
         EXPECT_EQ(v.streamtypes, (std::vector<std::string>{"a", "b"})) << "read after the user";
       }},
      {R"({"id":"v1","user":7})", -3, [](const oa_videos_show& v) { EXPECT_EQ(v.user.id, "old"); }},
      {R"({"id":"v1","dvd":{"person":[{"id":"p1","name":"A"},{"id":"p2","name":{"x":1}},{"id":"p3"}]}})", -3,
       [](const oa_videos_show& v) {
         ASSERT_EQ(v.dvd.person.size(), 1u);
         EXPECT_EQ(v.dvd.person[0].id, "p1");
       }},
      {R"({"id":"v1","dvd":"none"})", -3, [](const oa_videos_show& v) { EXPECT_EQ(v.user.id, "old"); }},
      {R"({"id":"v1","streamtypes":["c"],"subcates":[1]})", 0,
       [](const oa_videos_show& v) {
         EXPECT_EQ(v.streamtypes, (std::vector<std::string>{"a", "b", "c"}));
         EXPECT_EQ(v.subcates, std::vector<std::string>{"1"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kShowPath, c.reply);
    oa_videos_show video;
    video.id = "old";
    video.user.id = "old";
    video.show.id = "old";
    video.source.id = "old";
    video.streamtypes = {"a", "b"};
    api_.openapi_videos_show("v1", &video, nullptr, "", false);
    EXPECT_EQ(video.header.code, c.code);
    EXPECT_EQ(video.id, "v1");
    c.check(video);
    EXPECT_TRUE(stored(web_)) << "the lookup never drops a stored reply";
  }
}

// The reader touches the header only to set -3.
TEST(VideoReaderTest, OnlyAFailureWritesTheCode) {
  Json::Value good(Json::objectValue);
  good["id"] = "v1";
  oa_videos_show video;
  video.header = {5, "T", "D"};
  EXPECT_TRUE(PalvoOpenApi::parse_video_info(good, &video));
  EXPECT_EQ(video.header.code, 5);
  EXPECT_EQ(video.id, "v1");

  Json::Value bad(Json::objectValue);
  bad["id"] = "v2";
  bad["title"] = Json::Value(Json::arrayValue);
  bad["title"].append("t");
  EXPECT_FALSE(PalvoOpenApi::parse_video_info(bad, &video));
  EXPECT_EQ(video.header.code, -3);
  EXPECT_EQ(video.header.type, "T");
  EXPECT_EQ(video.header.description, "D");
  EXPECT_EQ(video.id, "v2");

  video.header.code = 0;
  EXPECT_FALSE(PalvoOpenApi::parse_video_info(Json::Value("text"), &video));
  EXPECT_EQ(video.header.code, -3);
}

// Each element of a batch carries its own code; only "total" or "videos" itself fails the batch.
TEST_F(VideoLookupTest, BatchElementsCarryTheirOwnCodes) {
  const struct {
    const char* reply;
    int code;
    const char* total;
    std::vector<std::pair<std::string, int>> videos;  // id and code of each element
  } cases[] = {
      {R"({"total":"3","videos":[{"id":"a"},"text",{"id":"c"}]})", 0, "3", {{"a", 0}, {"", -3}, {"c", 0}}},
      {R"({"total":"2","videos":[{"id":"a","title":{"t":1},"link":"l"},{"id":"b"}]})", 0, "2", {{"a", -3}, {"b", 0}}},
      {R"({"total":"1"})", 0, "1", {}},
      {R"({"total":"1","videos":"a"})", 0, "1", {}},
      {R"({"total":"1","videos":{"a":{"id":"a"}}})", -3, "1", {}},
      {R"({"total":[1],"videos":[{"id":"a"}]})", -3, "old", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kBatchPath, c.reply);
    oa_videos_show_batch batch;
    batch.total = "old";
    api_.openapi_videos_show_batch("a,b", &batch, nullptr, "");
    EXPECT_EQ(batch.header.code, c.code);
    EXPECT_EQ(batch.total, c.total);
    ASSERT_EQ(batch.videos.size(), c.videos.size());
    for (size_t i = 0; i < c.videos.size(); ++i) {
      EXPECT_EQ(batch.videos[i].id, c.videos[i].first);
      EXPECT_EQ(batch.videos[i].header.code, c.videos[i].second);
      EXPECT_EQ(batch.videos[i].link, "") << "nothing after a misfit is read";
    }
    EXPECT_TRUE(stored(web_));
  }
}

// A lookup that may be answered from the cache keeps a reply it could not read, so the next such
// lookup gets the same reply without asking the server.
TEST_F(VideoLookupTest, ACachedLookupKeepsAReplyItCouldNotRead) {
  reply(kShowPath, R"({"id":"v1","user":"abc"})");
  oa_videos_show first;
  api_.openapi_videos_show("v1", &first, nullptr, "", true);
  EXPECT_EQ(first.header.code, -3);
  EXPECT_TRUE(stored(web_));
  reply(kShowPath, R"({"id":"v1"})");
  oa_videos_show second;
  api_.openapi_videos_show("v1", &second, nullptr, "", true);
  EXPECT_EQ(second.header.code, -3);
  EXPECT_EQ(web_.request_count(), 1u);
  oa_videos_show fresh;
  api_.openapi_videos_show("v1", &fresh, nullptr, "", false);
  EXPECT_EQ(fresh.header.code, 0);
  EXPECT_EQ(web_.request_count(), 2u);
}

}  // namespace
}  // namespace palvo::test
