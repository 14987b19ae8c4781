// Show operations: the show lookup's irregular members (performers or hosts, the episode and
// premium objects, the completed flag) and its reading order, the episode videos' query, the
// category listing's own error envelope, and the cache flag of the three that take one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/webapi/catalog/catalog_test_fixture.h"

namespace palvo::test {
namespace {

const char kShowPath[] = "/v2/shows/show.json";
const char kVideosPath[] = "/v2/shows/videos.json";
const char kCategoryPath[] = "/v2/shows/by_category.json";

class ShowOperationsTest : public CatalogTest {
 protected:
  oa_shows_show show_from(const std::string& reply) {
    web_.on(kShowPath, Reply::json(reply));
    oa_shows_show show;
    show.episode.id = "old";
    show.premium.price = "old";
    api_.openapi_shows_show("1", "", &show, nullptr, false);
    return show;
  }
};

TEST_F(ShowOperationsTest, PerformersComeFromHostsOnlyWhenThereAreNone) {
  const std::string hosts = R"("host":[{"name":"h1"},{"name":"h2"},{"name":"h3"}])";
  const struct {
    std::string performer;  // the JSON of "performer", or "" for none
    std::vector<std::string> names;
    int code;
  } cases[] = {
      {R"([{"name":"p1","character":"c"},{"name":"p2"}])", {"p1", "p2"}, 0},
      {"", {"h1", "h2", "h3"}, 0},
      {"[]", {"h1", "h2", "h3"}, 0},
      {"null", {"h1", "h2", "h3"}, 0},
      {"{}", {"h1", "h2", "h3"}, 0},
      {R"("p1")", {"h1", "h2", "h3"}, 0},
      {"7", {"h1", "h2", "h3"}, 0},
      {R"({"a":{"name":"p1"}})", {}, -3},
  };
  for (const auto& c : cases) {
    const std::string attr = c.performer.empty() ? hosts : R"("performer":)" + c.performer + "," + hosts;
    const oa_shows_show show =
        show_from(R"({"attr":{"director":[{"name":"d"}],)" + attr + R"(,"voice":[{"name":"v"}]}})");
    EXPECT_EQ(show.header.code, c.code) << c.performer;
    std::vector<std::string> names;
    for (const auto& p : show.attr.performer) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.performer;
    ASSERT_EQ(show.attr.director.size(), 1u) << c.performer;
    EXPECT_EQ(show.attr.voice.size(), c.code == 0 ? 1u : 0u) << c.performer;
  }
  EXPECT_EQ(show_from(R"({"id":"1"})").attr.performer.size(), 0u) << "no \"attr\", no performers";
  EXPECT_EQ(show_from(R"({"attr":"text"})").header.code, -3);
}

TEST_F(ShowOperationsTest, EpisodeAndPremiumAreReadOnlyWhenTheyHoldSomething) {
  const struct {
    const char* value;  // of both "episode" and "premium"; null: neither is there
    const char* episode_id;
    const char* premium_price;
    int code;
  } cases[] = {
      {nullptr, "old", "old", 0},  {"{}", "old", "old", 0},   {"null", "old", "old", 0},
      {R"("text")", "old", "old", 0}, {"[]", "old", "old", 0}, {R"({"x":"y"})", "", "", 0},
      {R"({"id":"e","price":"9"})", "e", "9", 0},
      {"[1]", "old", "old", -3},
  };
  for (const auto& c : cases) {
    const std::string reply = c.value ? std::string(R"({"episode":)") + c.value + R"(,"premium":)" + c.value + "}"
                                      : std::string(R"({"id":"1"})");
    const oa_shows_show show = show_from(reply);
    EXPECT_EQ(show.header.code, c.code) << reply;
    EXPECT_EQ(show.episode.id, c.episode_id) << reply;
    EXPECT_EQ(show.premium.price, c.premium_price) << reply;
  }
  const oa_shows_show show = show_from(R"({"episode":{"id":"e","title":"t","link":"l","operation_limit":["o"],
      "audiolang":[{"lang":"l","vid":"v"}]},"premium":{"onlinetime":"1","offlinetime":"2","permit_duration":"3",
      "price":"4","pay_type":["a","b"]}})");
  EXPECT_EQ(show.episode.title, "t");
  EXPECT_EQ(show.episode.link, "l");
  EXPECT_TRUE(show.episode.streamtypes.empty());
  EXPECT_EQ(show.episode.operation_limit, std::vector<std::string>{"o"});
  ASSERT_EQ(show.episode.audiolang.size(), 1u);
  EXPECT_EQ(show.episode.audiolang[0].lang, "l");
  EXPECT_EQ(show.premium.onlinetime, "1");
  EXPECT_EQ(show.premium.offlinetime, "2");
  EXPECT_EQ(show.premium.permit_duration, "3");
  EXPECT_EQ(show.premium.price, "4");
  EXPECT_EQ(show.premium.pay_type, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ShowOperationsTest, CompletedIsABoolThatRefusesText) {
  const struct {
    const char* value;
    bool completed;
    int code;
  } cases[] = {{"true", true, 0}, {"1", true, 0}, {"0", false, 0}, {"null", false, 0}, {R"("1")", false, -3}};
  for (const auto& c : cases) {
    const oa_shows_show show = show_from(std::string(R"({"state":"s","completed":)") + c.value + "}");
    EXPECT_EQ(show.header.code, c.code) << c.value;
    EXPECT_EQ(show.completed, c.completed) << c.value;
    EXPECT_EQ(show.state, "s") << "read before \"completed\"";
  }
}

TEST_F(ShowOperationsTest, AShowsTextsAreReadInOrderIntoTheirMembers) {
  using S = oa_shows_show;
  const KeyedTexts<S> texts = {
      {"id", &S::id},
      {"name", &S::name},
      {"subtitle", &S::subtitle},
      {"link", &S::link},
      {"play_link", &S::play_link},
      {"poster", &S::poster},
      {"poster_large", &S::poster_large},
      {"thumbnail", &S::thumbnail},
      {"genre", &S::genre},
      {"area", &S::area},
      {"episode_count", &S::episode_count},
      {"episode_updated", &S::episode_updated},
      {"episode_collected", &S::episode_collected},
      {"update_notice", &S::update_notice},
      {"view_count", &S::view_count},
      {"score", &S::score},
      {"paid", &S::paid},
      {"released", &S::released},
      {"releasedate_mainland", &S::releasedate_mainland},
      {"createtime", &S::createtime},
      {"published", &S::published},
      {"category", &S::category},
      {"description", &S::description},
      {"rank", &S::rank},
      {"view_yesterday_count", &S::view_yesterday_count},
      {"view_week_count", &S::view_week_count},
      {"favorite_count", &S::favorite_count},
      {"comment_count", &S::comment_count},
      {"up_count", &S::up_count},
      {"down_count", &S::down_count},
      {"douban_num", &S::douban_num},
      {"copyright_status", &S::copyright_status},
      {"state", &S::state},
  };
  expect_reading_order<S>(texts, [this](const std::string& reply, S& show) {
    web_.on(kShowPath, Reply::json(reply));
    api_.openapi_shows_show("1", "", &show, nullptr, false);
  });
  const oa_shows_show show = show_from(own_name_object(
      texts, R"("spare1":"x","spare2":"x","spare3":"x","spare4":"x","spare5":"x","hasvideotype":["h"])"));
  ASSERT_EQ(show.header.code, 0);
  expect_own_names(show, texts);
  EXPECT_EQ(show.header.description, "") << "the show's description is its own";
  EXPECT_EQ(show.hasvideotype, std::vector<std::string>{"h"});
  for (const std::string* spare : {&show.spare1, &show.spare2, &show.spare3, &show.spare4, &show.spare5})
    EXPECT_EQ(*spare, "");
}

TEST_F(ShowOperationsTest, EpisodeVideosAskForAnOptionalPageAndAnEscapedVideoType) {
  const struct {
    const char* client_id;
    const char* videotype;
    bool page_optional;
    const char* page;
    const char* query;
  } cases[] = {
      {"c", "", true, "", "client_id=c&show_id=s&orderby=o&count=9"},
      {"c", "", true, "2", "client_id=c&show_id=s&orderby=o&page=2&count=9"},
      {"c", "", false, "", "client_id=c&show_id=s&orderby=o&page=&count=9"},
      {"c", "", false, "2", "client_id=c&show_id=s&orderby=o&page=2&count=9"},
      {"c", "a b.c_-", true, "", "client_id=c&show_id=s&show_videotype=a%20b%2Ec_-&orderby=o&count=9"},
      {"", "", true, "", "client_id=&show_id=s&orderby=o&count=9"},
  };
  web_.on(kVideosPath, Reply::json(R"({"total":"0"})"));
  for (const auto& c : cases) {
    oa_shows_videos_param p;
    p.client_id = c.client_id;
    p.show_id = "s";
    p.show_videotype = c.videotype;
    p.orderby = "o";
    p.page = c.page;
    p.count = "9";
    p.page_optional = c.page_optional;
    oa_shows_videos videos;
    api_.openapi_shows_videos(p, &videos, nullptr, false);
    EXPECT_EQ(targets(web_, kVideosPath).back(), std::string(kVideosPath) + "?" + c.query);
  }
}

TEST_F(ShowOperationsTest, EveryKeyOfAnEpisodeVideoLandsInItsMember) {
  using V = oa_shows_videos_item;
  const KeyedTexts<V> texts = {
      {"id", &V::id},
      {"title", &V::title},
      {"link", &V::link},
      {"thumbnail", &V::thumbnail},
      {"thumbnail_v2", &V::thumbnail_v2},
      {"duration", &V::duration},
      {"category", &V::category},
      {"view_count", &V::view_count},
      {"favorite_count", &V::favorite_count},
      {"comment_count", &V::comment_count},
      {"up_count", &V::up_count},
      {"down_count", &V::down_count},
      {"stage", &V::stage},
      {"seq", &V::seq},
      {"published", &V::published},
      {"state", &V::state},
      {"rc_title", &V::rc_title},
  };
  web_.on(kVideosPath,
          Reply::json(R"({"total":"3","videos":[)" +
                      own_name_object(texts, R"("streamtypes":["s"],"operation_limit":["o"],"audiolang":[{"lang":"l"}])") +
                      "]}"));
  oa_shows_videos videos;
  api_.openapi_shows_videos(oa_shows_videos_param(), &videos, nullptr, false);
  ASSERT_EQ(videos.header.code, 0);
  EXPECT_EQ(videos.total, "3");
  ASSERT_EQ(videos.videos.size(), 1u);
  expect_own_names(videos.videos[0], texts);
  EXPECT_EQ(videos.videos[0].streamtypes, std::vector<std::string>{"s"});
  EXPECT_EQ(videos.videos[0].operation_limit, std::vector<std::string>{"o"});
  ASSERT_EQ(videos.videos[0].audiolang.size(), 1u);
}

TEST_F(ShowOperationsTest, TheCategoryListingTakesItsCodeFromErrnoAndReadsShowsOnlyOnZero) {
  const struct {
    const char* reply;
    int code;
    const char* description;  // "old" = as it was
    size_t shows;             // after one that was there
    bool cached;              // the reply still stored
  } cases[] = {
      {R"({"errno":0,"errmsg":"ok","shows":[{"id":"1"}]})", 0, "ok", 2, true},
      {R"({"errno":404,"errmsg":"not found","shows":[{"id":"1"}]})", 404, "not found", 1, true},
      {R"({"errno":5,"shows":[{"id":"1"}]})", 5, "", 1, true},
      {R"({"shows":[{"id":"1"}]})", 0, "old", 2, true},
      {R"({"errno":null,"shows":[{"id":"1"}]})", 0, "old", 2, true},
      {R"({"errno":[],"shows":[{"id":"1"}]})", 0, "old", 2, true},
      {R"({"errno":"0","errmsg":"ok","shows":[{"id":"1"}]})", -3, "old", 1, false},
      {R"({"errno":0,"errmsg":["ok"],"shows":[{"id":"1"}]})", -3, "old", 1, false},
  };
  web_.on(kCategoryPath, Reply::json("{}"));
  for (const auto& c : cases) {
    for (const bool by_record : {false, true}) {
      web_.on(kCategoryPath, Reply::json(c.reply));
      oa_shows_by_category listing;
      listing.header.description = "old";
      listing.shows.emplace_back();
      int calls = 0;
      const OpenApiCallback count = [&calls](boost::any) { ++calls; };
      if (by_record)
        api_.openapi_shows_by_category(oa_shows_by_category_param(), &listing, count, false);
      else
        api_.openapi_shows_by_category("", "", &listing, count, "", "", "");
      EXPECT_EQ(listing.header.code, c.code) << c.reply;
      EXPECT_EQ(listing.header.description, c.description) << c.reply;
      EXPECT_EQ(listing.shows.size(), c.shows) << c.reply;
      EXPECT_EQ(calls, 1) << c.reply;
      const std::string url = web_.url(targets(web_, kCategoryPath).back());
      EXPECT_EQ(ExistingCachePath(url, true).empty(), !c.cached) << c.reply;
    }
  }
}

TEST_F(ShowOperationsTest, EveryKeyOfACategoryShowLandsInItsMember) {
  using C = oa_shows_by_category_item;
  const KeyedTexts<C> texts = {
      {"id", &C::id},
      {"name", &C::name},
      {"link", &C::link},
      {"play_link", &C::play_link},
      {"last_play_link", &C::last_play_link},
      {"poster", &C::poster},
      {"thumbnail", &C::thumbnail},
      {"showkind", &C::showkind},
      {"episode_count", &C::episode_count},
      {"episode_updated", &C::episode_updated},
      {"view_count", &C::view_count},
      {"completed", &C::completed},
      {"score", &C::score},
      {"paid", &C::paid},
      {"released", &C::released},
      {"published", &C::published},
      {"category", &C::category},
      {"comment_count", &C::comment_count},
      {"favorite_count", &C::favorite_count},
      {"lastupdate", &C::lastupdate},
  };
  web_.on(kCategoryPath, Reply::json(R"({"shows":[)" +
                                     own_name_object(texts, R"("streamtypes":["s"],"hasvideotype":["h"])") + "]}"));
  oa_shows_by_category listing;
  api_.openapi_shows_by_category("", "", &listing, nullptr, "", "", "");
  ASSERT_EQ(listing.shows.size(), 1u);
  expect_own_names(listing.shows[0], texts);
  EXPECT_EQ(listing.shows[0].streamtypes, std::vector<std::string>{"s"});
  EXPECT_EQ(listing.shows[0].hasvideotype, std::vector<std::string>{"h"});
}

// The three operations with a cache flag: with it, a reply stored today answers without a request.
TEST_F(ShowOperationsTest, TheCacheFlagLetsAStoredReplyAnswer) {
  const struct {
    const char* path;
    std::function<std::string(PalvoOpenApi&, bool)> call;  // the "id" or "total" read
  } operations[] = {
      {kShowPath,
       [](PalvoOpenApi& api, bool cached) {
         oa_shows_show show;
         api.openapi_shows_show("cached", "", &show, nullptr, cached);
         return show.id;
       }},
      {kVideosPath,
       [](PalvoOpenApi& api, bool cached) {
         oa_shows_videos videos;
         oa_shows_videos_param p;
         p.show_id = "cached";
         api.openapi_shows_videos(p, &videos, nullptr, cached);
         return videos.total;
       }},
      {kCategoryPath,
       [](PalvoOpenApi& api, bool cached) {
         oa_shows_by_category listing;
         oa_shows_by_category_param p;
         p.category = "cached";
         api.openapi_shows_by_category(p, &listing, nullptr, cached);
         return listing.shows.empty() ? std::string() : listing.shows[0].id;
       }},
  };
  for (const auto& op : operations) {
    web_.on(op.path, Reply::json(R"({"id":"first","total":"first","shows":[{"id":"first"}]})"));
    EXPECT_EQ(op.call(api_, true), "first") << op.path;
    web_.on(op.path, Reply::json(R"({"id":"second","total":"second","shows":[{"id":"second"}]})"));
    EXPECT_EQ(op.call(api_, true), "first") << op.path << ": answered from the cache";
    EXPECT_EQ(targets(web_, op.path).size(), 1u) << op.path;
    EXPECT_EQ(op.call(api_, false), "second") << op.path;
    EXPECT_EQ(targets(web_, op.path).size(), 2u) << op.path;
  }
}

}  // namespace
}  // namespace palvo::test
