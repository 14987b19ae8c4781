// Relay searches: which shows of a performer are kept and what their counts read as, the ids the
// performer lookup sends, and what the play-service call hands over (or does not).

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/webapi/catalog/catalog_test_fixture.h"

namespace palvo::test {
namespace {

const char kShowsPath[] = "/show.show";
const char kPersonsPath[] = "/person.person";
const char kPlayServicePath[] = "/get-playservice";

using RelayOperationsTest = CatalogTest;

TEST_F(RelayOperationsTest, APerformersShowIsKeptOnlyWhenNormalWithEpisodes) {
  const struct {
    const char* show;  // members of the show besides its id
    bool kept;
    int total;
    int collected;
    int code;
  } cases[] = {
      {R"("state":"normal","episode_total":"3","episode_collected":"1")", true, 3, 1, 0},
      {R"("state":"Normal","episode_total":"3","episode_collected":"1")", false, 0, 0, 0},
      {R"("state":"normal ","episode_total":"3","episode_collected":"1")", false, 0, 0, 0},
      {R"("episode_total":"3","episode_collected":"1")", false, 0, 0, 0},
      {R"("state":"normal","episode_total":5,"episode_collected":1)", true, 5, 1, 0},
      {R"("state":"normal","episode_total":"5 abc","episode_collected":" 2x")", true, 5, 2, 0},
      {R"("state":"normal","episode_total":true,"episode_collected":"1")", false, 0, 0, 0},
      {R"("state":"normal","episode_total":"99999999999","episode_collected":"1")", true, INT_MAX, 1, 0},
      {R"("state":"normal","episode_total":"-3","episode_collected":"1")", false, 0, 0, 0},
      {R"("state":"normal","episode_total":"3")", false, 0, 0, 0},
      {R"("state":"normal","episode_total":"3","episode_collected":"0")", false, 0, 0, 0},
      {R"("state":"normal","episode_total":1.9,"episode_collected":"1")", true, 1, 1, 0},
      // A test is made only once the ones before it passed; one that cannot be made fails the reading.
      {R"("state":"Normal","episode_total":{"a":1})", false, 0, 0, 0},
      {R"("state":"normal","episode_total":{"a":1})", false, 0, 0, -3},
      {R"("state":["normal"])", false, 0, 0, -3},
  };
  for (const auto& c : cases) {
    relay_.on(kShowsPath, Reply::json(std::string(R"({"results":[{"showid":"before","state":"normal",)"
                                                  R"("episode_total":"1","episode_collected":"1"},{"showid":"x",)") +
                                      c.show + "}]}"));
    oa_performer_relative_shows shows;
    int calls = 0;
    api_.openapi_performer_relative_shows("p", &shows, [&calls](boost::any) { ++calls; });
    EXPECT_EQ(shows.header.code, c.code) << c.show;
    EXPECT_EQ(calls, 1) << c.show;
    ASSERT_EQ(shows.results.size(), c.kept ? 2u : 1u) << c.show;
    EXPECT_EQ(shows.results[0].showid, "before");
    if (c.kept) {
      EXPECT_EQ(shows.results[1].showid, "x");
      EXPECT_EQ(shows.results[1].episode_total, c.total) << c.show;
      EXPECT_EQ(shows.results[1].episode_collected, c.collected) << c.show;
    }
  }
}

TEST_F(RelayOperationsTest, EveryKeyOfAPerformersShowLandsInItsMember) {
  using S = oa_performer_relative_shows_item;
  const KeyedTexts<S> texts = {
      {"pk_odshow", &S::pk_odshow},       {"showid", &S::showid},           {"showname", &S::showname},
      {"show_thumburl", &S::show_thumburl}, {"show_vthumburl", &S::show_vthumburl}, {"showtotal_vv", &S::showtotal_vv},
      {"showcategory", &S::showcategory}, {"releasedate", &S::releasedate},
  };
  relay_.on(kShowsPath,
            Reply::json(R"({"results":[)" +
                        own_name_object(texts, R"("state":"normal","episode_total":"7","episode_collected":"6",)"
                                               R"("hasvideotype":["h"])") +
                        "]}"));
  oa_performer_relative_shows shows;
  api_.openapi_performer_relative_shows("p", &shows, nullptr);
  ASSERT_EQ(shows.results.size(), 1u);
  expect_own_names(shows.results[0], texts);
  EXPECT_EQ(shows.results[0].state, "normal");
  EXPECT_EQ(shows.results[0].episode_total, 7);
  EXPECT_EQ(shows.results[0].episode_collected, 6);
  EXPECT_EQ(shows.results[0].hasvideotype, std::vector<std::string>{"h"});
}

TEST_F(RelayOperationsTest, PerformersAreAskedForAsOneEscapedListOrNotAtAll) {
  relay_.on(kPersonsPath, Reply::json(R"({"results":[{"personid":"1"}]})"));
  const struct {
    std::vector<std::string> ids;
    const char* q;
    const char* pl;
  } cases[] = {
      {{"a"}, "a", "1"},
      {{"a.b", "c"}, "a%2Eb%2Cc", "2"},
      {{"", "", "x y"}, "%2C%2Cx%20y", "3"},
  };
  for (const auto& c : cases) {
    oa_performers_info info;
    api_.openapi_performers_info(c.ids, &info, nullptr);
    EXPECT_EQ(targets(relay_, kPersonsPath).back(),
              std::string(kPersonsPath) + "?q=personid:" + c.q + "&fc=&fd=hasthumb%20thumburl%20personname&pn=1&pl=" +
                  c.pl + "&ob=episode_showcount:desc&ft=json&rt=person&cl=show_list&h=3");
    EXPECT_EQ(info.results.size(), 1u);
  }

  const size_t requests = relay_.request_count();
  oa_performers_info untouched;
  untouched.header.code = 12345;
  untouched.header.type = "old";
  untouched.results.emplace_back();
  int calls = 0;
  api_.openapi_performers_info({}, &untouched, [&calls](boost::any) { ++calls; });
  EXPECT_EQ(relay_.request_count(), requests) << "no request";
  EXPECT_EQ(calls, 0) << "no callback";
  EXPECT_EQ(untouched.header.code, 12345);
  EXPECT_EQ(untouched.header.type, "old");
  EXPECT_EQ(untouched.results.size(), 1u);
}

TEST_F(RelayOperationsTest, ThePlayServiceHandsOverItsAddressOrNothing) {
  const struct {
    Reply reply;
    std::vector<std::string> handed;  // the texts the callback got
  } cases[] = {
      {Reply::json(R"({"code":"200","addr":"http://a/"})"), {"http://a/"}},
      {Reply::json(R"({"code":200,"addr":"http://a/"})"), {"http://a/"}},
      {Reply::json(R"({"code":200.0,"addr":"http://a/"})"), {"http://a/"}},
      {Reply::json(R"({"code":"404","addr":"http://a/"})"), {""}},
      {Reply::json(R"({"code":"200"})"), {""}},
      {Reply::json(R"({"code":"404","addr":[1]})"), {""}},
      {Reply::json(R"({"code":[],"addr":"http://a/"})"), {}},
      {Reply::json(R"({"code":{"a":1},"addr":"http://a/"})"), {}},
      {Reply::json(R"({"code":"200","addr":{"a":1}})"), {}},
      {Reply::json(R"({"error":{"code":5,"type":"t","description":"d"}})"), {}},
      {Reply::text(200, "<html>"), {}},
      {Reply::reset_connection(), {}},
  };
  for (const auto& c : cases) {
    relay_.on(kPlayServicePath, c.reply);
    payloads_.clear();
    EXPECT_NO_THROW(api_.openapi_get_playservice(keep_payloads())) << c.reply.body;
    std::vector<std::string> handed;
    for (boost::any& payload : payloads_) handed.push_back(boost::any_cast<std::string>(payload));
    EXPECT_EQ(handed, c.handed) << c.reply.body;
    EXPECT_EQ(targets(relay_, kPlayServicePath).back(), kPlayServicePath);
  }
}

}  // namespace
}  // namespace palvo::test
