// Searches and schemas: the address union read from the member its programme id names, the
// direct search's choice of its result object, and the keys of their records.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/webapi/catalog/catalog_test_fixture.h"

namespace palvo::test {
namespace {

const char kUnitePath[] = "/v2/searches/show/address_unite.json";
const char kDirectPath[] = "/v2/searches/direct.json";

using SearchOperationsTest = CatalogTest;

TEST_F(SearchOperationsTest, TheAddressUnionReadsTheMemberNamedByTheProgrammeId) {
  const std::string sites = R"([{"source_site":"s1"},{"source_site":"s2"}])";
  const struct {
    std::string reply;
    std::vector<std::string> sites;
    int code;
  } cases[] = {
      {R"({"p.1":)" + sites + "}", {"s1", "s2"}, 0},
      {R"({"P.1":)" + sites + R"(,"p.10":)" + sites + "}", {}, 0},
      {R"({"other":1})", {}, 0},
      {R"({"p.1":"text"})", {}, 0},
      {R"({"p.1":{}})", {}, 0},
      {R"({"p.1":{"a":{"source_site":"s1"}}})", {}, -3},
      {R"({"p.1":[{"source_site":"s1"},{"addresses":{"a":{}}}]})", {"s1"}, -3},
  };
  for (const auto& c : cases) {
    web_.on(kUnitePath, Reply::json(c.reply));
    oa_searches_show_address_unite found;
    found.programme_id = "old";
    api_.openapi_searches_show_address_unite("p.1", &found, nullptr, "", "");
    EXPECT_EQ(targets(web_, kUnitePath).back(), std::string(kUnitePath) + "?client_id=3f9d0a6c7e21b4c8&progammeId=p.1");
    EXPECT_EQ(found.header.code, c.code) << c.reply;
    EXPECT_EQ(found.programme_id, "p.1") << "set whenever a reply was read: " << c.reply;
    std::vector<std::string> read;
    for (const auto& site : found.list) read.push_back(site.source_site);
    EXPECT_EQ(read, c.sites) << c.reply;
  }

  // Without a readable reply the record keeps its programme id.
  for (const Reply& failure : {Reply::json(R"({"error":{"code":9,"type":"t","description":"d"}})"),
                               Reply::text(200, "<html>")}) {
    web_.on(kUnitePath, failure);
    oa_searches_show_address_unite found;
    found.programme_id = "old";
    api_.openapi_searches_show_address_unite("p.1", &found, nullptr, "", "");
    EXPECT_NE(found.header.code, 0);
    EXPECT_EQ(found.programme_id, "old");
  }
  point_hosts_at_closed_port();
  oa_searches_show_address_unite found;
  found.programme_id = "old";
  api_.openapi_searches_show_address_unite("p.1", &found, nullptr, "s", "t");
  EXPECT_EQ(found.header.code, 7);
  EXPECT_EQ(found.programme_id, "old");
}

TEST_F(SearchOperationsTest, TheDirectSearchReadsTheFirstResultOfTheFirstGroupByByteOrder) {
  const auto group = [](const std::string& id) { return R"([{"programmeSite":[{"id":")" + id + R"("}]}])"; };
  const struct {
    std::string reply;
    std::vector<std::string> sites;
    int code;
  } cases[] = {
      {R"({"b":)" + group("b") + R"(,"a":)" + group("a") + "}", {"a"}, 0},
      {R"({"a":)" + group("a") + R"(,"B":)" + group("B") + "}", {"B"}, 0},
      {R"({"abc":)" + group("abc") + R"(,"ab":)" + group("ab") + "}", {"ab"}, 0},
      {R"({"x":[{"programmeSite":[{"id":"1"}]},{"programmeSite":[{"id":"2"}]},{"programmeSite":[{"id":"3"}]}]})",
       {"1"},
       0},
      {R"({"x":{"b":{"programmeSite":[{"id":"2"}]},"a":{"programmeSite":[{"id":"1"},{"id":"1b"}]}}})",
       {"1", "1b"},
       0},
      {R"({"x":[null]})", {}, 0},
      {R"({"x":[{"other":1}]})", {}, 0},
      {R"({"x":{}})", {}, -3},
      {R"({"x":[]})", {}, -3},
      {R"({"x":null})", {}, -3},
      {R"({"x":"text"})", {}, -3},
      {R"({"x":5})", {}, -3},
      {R"({"a":{},"b":)" + group("b") + "}", {}, -3},
      {R"({"x":["text"]})", {}, -3},
      {R"({"x":[[{"programmeSite":[]}]]})", {}, -3},
      {R"({"x":[{"programmeSite":[{"id":"1"},{"id":"2","episode":[{"opLimit":{"a":1}}]}]}]})", {"1"}, -3},
  };
  for (const auto& c : cases) {
    web_.on(kDirectPath, Reply::json(c.reply));
    oa_searches_direct found;
    int calls = 0;
    api_.openapi_searches_direct("i", &found, [&calls](boost::any) { ++calls; }, "t");
    EXPECT_EQ(found.header.code, c.code) << c.reply;
    std::vector<std::string> read;
    for (const auto& site : found.programmeSite) read.push_back(site.id);
    EXPECT_EQ(read, c.sites) << c.reply;
    EXPECT_EQ(calls, 1) << c.reply;
    const std::string url = web_.url(targets(web_, kDirectPath).back());
    EXPECT_EQ(ExistingCachePath(url, true).empty(), c.code == -3) << "an unreadable reply is not kept: " << c.reply;
  }
}

TEST_F(SearchOperationsTest, EveryKeyOfASearchResultLandsInItsMember) {
  using E = oa_searches_direct_item1;
  const KeyedTexts<E> episode = {
      {"logo", &E::logo},   {"tagType", &E::tagType},     {"seconds", &E::seconds},
      {"lastUpdate", &E::lastUpdate}, {"viewOrder", &E::viewOrder}, {"name", &E::name},
      {"orderStage", &E::orderStage}, {"vid", &E::vid}, {"orderId", &E::orderId},
      {"url", &E::url},
  };
  using S = oa_searches_direct_item2;
  const KeyedTexts<S> site = {{"id", &S::id},       {"paid", &S::paid},
                              {"displaystatus", &S::displaystatus}, {"siteId", &S::siteId},
                              {"episodeCollected", &S::episodeCollected}, {"hd", &S::hd},
                              {"outerId", &S::outerId}};
  web_.on(kDirectPath, Reply::json(R"({"r":[{"programmeSite":[)" +
                                   own_name_object(site, R"("spare_text":"x","episode":[)" +
                                                             own_name_object(episode, R"("opLimit":["o"])") + "]") +
                                   "]}]}"));
  oa_searches_direct direct;
  api_.openapi_searches_direct("i", &direct, nullptr, "t");
  ASSERT_EQ(direct.header.code, 0);
  ASSERT_EQ(direct.programmeSite.size(), 1u);
  expect_own_names(direct.programmeSite[0], site);
  EXPECT_EQ(direct.programmeSite[0].spare_text, "");
  ASSERT_EQ(direct.programmeSite[0].episode.size(), 1u);
  expect_own_names(direct.programmeSite[0].episode[0], episode);
  EXPECT_EQ(direct.programmeSite[0].episode[0].opLimit, std::vector<std::string>{"o"});

  using A = oa_searches_show_address_unite_item2;
  const KeyedTexts<A> address = {
      {"url", &A::url}, {"order", &A::order}, {"video_type", &A::video_type}, {"name", &A::name}, {"rurl", &A::rurl}};
  web_.on(kUnitePath, Reply::json(R"({"p":[{"source_site":"source_site","total":"total","addresses":[)" +
                                  own_name_object(address) + "]}]}"));
  oa_searches_show_address_unite unite;
  api_.openapi_searches_show_address_unite("p", &unite, nullptr, "", "");
  ASSERT_EQ(unite.list.size(), 1u);
  EXPECT_EQ(unite.list[0].source_site, "source_site");
  EXPECT_EQ(unite.list[0].total, "total");
  ASSERT_EQ(unite.list[0].addresses.size(), 1u);
  expect_own_names(unite.list[0].addresses[0], address);

  using C = oa_schemas_video_category_item;
  const KeyedTexts<C> category = {{"term", &C::term}, {"id", &C::id}, {"label", &C::label}, {"lang", &C::lang}};
  web_.on("/v2/schemas/video/category.json", Reply::json(R"({"categories":[)" + own_name_object(category) + "]}"));
  oa_schemas_video_category categories;
  api_.openapi_schemas_video_category(&categories, nullptr);
  ASSERT_EQ(categories.categories.size(), 1u);
  expect_own_names(categories.categories[0], category);
}

TEST_F(SearchOperationsTest, OnlyTheSensitiveTextIsEscapedItsOwnWayOtherValuesOnce) {
  web_.on("/v2/schemas/sensitive/match.json", Reply::json(R"({"level":"1"})"));
  web_.on("/v2/searches/keyword/complete.json", Reply::json(R"({"q":"k"})"));
  oa_schemas_sensitive_match match;
  api_.openapi_schemas_sensitive_match("a b.c_-\xC3\xA9~", &match, nullptr);
  oa_searches_keyword_complete complete;
  api_.openapi_searches_keyword_complete("a b.c_-&keyword=x", &complete, nullptr);
  EXPECT_EQ(targets(web_, "/v2/schemas/sensitive/match.json").back(),
            "/v2/schemas/sensitive/match.json?client_id=3f9d0a6c7e21b4c8&text=a%20b%2Ec_-%C3%A9%7E");
  EXPECT_EQ(targets(web_, "/v2/searches/keyword/complete.json").back(),
            "/v2/searches/keyword/complete.json?client_id=3f9d0a6c7e21b4c8&keyword=a%20b.c_-%26keyword%3Dx");
}

}  // namespace
}  // namespace palvo::test
