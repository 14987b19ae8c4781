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

using qx::utils::kRecommendHost;
using qx::utils::kRelayHost;
using qx::utils::kTopicHost;
using qx::utils::kWebApiHost;

const std::string kClient = "client_id=3f9d0a6c7e21b4c8";
const std::string kOdd = kOddValue;
const std::string kEnc = kOddValueEncoded;

std::string topic_signature(const std::string& text) {
  return openssl_hex_hmac_md5(text, test_key("topic_sign_key"), false);
}

// A video or show list request with every text given (`odd`) or only the required ones.
oa_video_packed_list_param related_param(bool odd, bool atr) {
  oa_video_packed_list_param p;
  const std::string v = odd ? kOdd : "";
  p.guid = v + "g";
  p.vid = v + "v";
  p.site = v + "s";
  p.apptype = v + "a";
  p.pg = v + "p";
  p.module = v + "m";
  p.pl = v + "l";
  if (odd) {
    p.uid = kOdd + "u";
    p.sid = kOdd;
    p.cate = kOdd + "c";
    p.needTags = kOdd + "n";
  }
  p.atrEnable = atr;
  return p;
}

const std::string kRelatedQuery = "sid=" + kEnc + "&cate=" + kEnc + "c";
const std::string kRelatedTail = "&apptype=" + kEnc + "a&vid=" + kEnc + "v&site=" + kEnc + "s&pg=" + kEnc +
                                 "p&module=" + kEnc + "m&pl=" + kEnc + "l&needTags=" + kEnc + "n";

const Row kRows[] = {
    // ---- Recommendation lists ----
    Row::of<oa_personal_packed_list>("personal_packed_list",
                                     [](PalvoOpenApi& api, oa_personal_packed_list* r, OpenApiCallback cb) {
                                       api.openapi_personal_packed_list(kOdd + "g", kOdd + "m", kOdd + "l", r, cb,
                                                                        kOdd + "u", kOdd + "p");
                                     })
        .get(kRecommendHost, "/personal/packed/list.json?guid={device_id}&uid=" + kEnc + "u&apptype=2&pg=" + kEnc +
                                 "g&module=" + kEnc + "m&pl=" + kEnc + "l&picSize=" + kEnc + "p")
        .good(R"({"e":"e1","ver":"v","ord":"o","totalNum":3,"req_id":"r",
                  "data":[{"id":"a","recClickLogUrl":"x","tags":[{"id":"t","name":"n","weight":1}],"streamtypes":"hd"}]})",
              [](const oa_personal_packed_list& r) {
                EXPECT_EQ(r.e, "e1");
                EXPECT_EQ(r.totalNum, "3");
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].id, "a");
                EXPECT_EQ(r.data[0].recClickLogUrl, "") << "the find list's only";
                ASSERT_EQ(r.data[0].tags.size(), 1u);
                EXPECT_EQ(r.data[0].tags[0].name, "n");
                EXPECT_EQ(r.data[0].tags[0].weight, "1");
                EXPECT_EQ(r.data[0].streamtypes, "hd");
              })
        .bad(R"({"data":[{"id":"a","streamtypes":["hd"]}]})", ReadFailure::drop_cached),
    Row::of<oa_personal_packed_list>("personal_packed_list_without_uid",
                                     [](PalvoOpenApi& api, oa_personal_packed_list* r, OpenApiCallback cb) {
                                       api.openapi_personal_packed_list("", "", "", r, cb, "", "");
                                     })
        .get(kRecommendHost, "/personal/packed/list.json?guid={device_id}&apptype=2&pg=&module=&pl=&picSize=")
        .good(R"({"req_id":"r"})", [](const oa_personal_packed_list& r) { EXPECT_EQ(r.req_id, "r"); })
        .bad(R"({"e":{}})", ReadFailure::drop_cached),
    Row::of<oa_personal_packed_list>("find_packed_list",
                                     [](PalvoOpenApi& api, oa_personal_packed_list* r, OpenApiCallback cb) {
                                       api.openapi_find_packed_list(kOdd + "g", kOdd + "m", kOdd + "l", r, cb,
                                                                    kOdd + "u", kOdd + "p");
                                     })
        .get(kRecommendHost, "/find/packed/list.json?guid={device_id}&uid=" + kEnc + "u&apptype=2&pg=" + kEnc +
                                 "g&module=" + kEnc + "m&pl=" + kEnc + "l&stime=0&picSize=" + kEnc + "p")
        .good(R"({"data":[{"id":"a","recClickLogUrl":"x","tags":[],"streamtypes":"hd"}]})",
              [](const oa_personal_packed_list& r) {
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].recClickLogUrl, "x");
                EXPECT_EQ(r.data[0].streamtypes, "hd");
              })
        .bad(R"({"data":[{"recClickLogUrl":{"a":1}}]})", ReadFailure::drop_cached),
    Row::of<oa_pmovie_packed_list>("pmovie_packed_list",
                                   [](PalvoOpenApi& api, oa_pmovie_packed_list* r, OpenApiCallback cb) {
                                     api.openapi_pmovie_packed_list(kOdd + "a", kOdd + "l", kOdd + "u", kOdd + "g",
                                                                    kOdd + "m", kOdd + "n", r, cb, kOdd + "p");
                                   })
        .get(kRecommendHost, "/pmovie/packed/list.json?uid=" + kEnc + "u&apptype=" + kEnc + "a&pg=" + kEnc +
                                 "g&pn=" + kEnc + "n&module=" + kEnc + "m&pl=" + kEnc + "l&picSize=" + kEnc + "p")
        .good(R"({"pn":1,"e":"e","data":[{"type":"t","playLink":"p","picUrl":"u","recClickLogUrl":"r"}]})",
              [](const oa_pmovie_packed_list& r) {
                EXPECT_EQ(r.pn, "1");
                EXPECT_EQ(r.e, "e");
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].playLink, "p");
                EXPECT_EQ(r.data[0].picUrl, "u");
                EXPECT_EQ(r.data[0].recClickLogUrl, "r");
              })
        .bad(R"({"pn":"2","data":{"k":{"type":"t"}}})", ReadFailure::drop_cached),
    Row::of<oa_pmovie_packed_list>("pmovie_packed_list_without_uid",
                                   [](PalvoOpenApi& api, oa_pmovie_packed_list* r, OpenApiCallback cb) {
                                     api.openapi_pmovie_packed_list("2", "6", "", "1", "m", "1", r, cb, "s");
                                   })
        .get(kRecommendHost, "/pmovie/packed/list.json?apptype=2&pg=1&pn=1&module=m&pl=6&picSize=s")
        .good(R"({"data":[]})", [](const oa_pmovie_packed_list& r) { EXPECT_TRUE(r.data.empty()); })
        .bad(R"({"pn":[1]})", ReadFailure::drop_cached),
    Row::of<oa_video_packed_list>("video_packed_list",
                                  [](PalvoOpenApi& api, oa_video_packed_list* r, OpenApiCallback cb) {
                                    api.openapi_video_packed_list(related_param(true, false), r, cb);
                                  })
        .get(kRecommendHost, "/video/packed/list.json?guid=" + kEnc + "g&uid=" + kEnc + "u&" + kRelatedQuery +
                                 kRelatedTail)
        .good(R"({"totalNum":"1","data":[{"mm":"m","codeId":[],"userId":{},"vPicUrl":"v","playLink":"p"}]})",
              [](const oa_video_packed_list& r) {
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].mm, "m");
                EXPECT_EQ(r.data[0].codeId, "");
                EXPECT_EQ(r.data[0].vPicUrl, "") << "the show list's only";
                EXPECT_EQ(r.data[0].playLink, "p");
              })
        .bad(R"({"data":[{"codeId":["c"]}]})", ReadFailure::drop_cached),
    Row::of<oa_video_packed_list>("video_packed_list_with_atr",
                                  [](PalvoOpenApi& api, oa_video_packed_list* r, OpenApiCallback cb) {
                                    api.openapi_video_packed_list(related_param(false, true), r, cb);
                                  })
        .get(kRecommendHost, "/video/packed/list.json?guid=g&atrEnable=true&apptype=a&vid=v&site=s&pg=p&module=m&pl=l")
        .good(R"({"data":[{"title":"t"}]})",
              [](const oa_video_packed_list& r) {
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].title, "t");
              })
        .bad(R"({"data":[{"title":["t"]}]})", ReadFailure::drop_cached),
    Row::of<oa_video_packed_list>("show_packed_list",
                                  [](PalvoOpenApi& api, oa_video_packed_list* r, OpenApiCallback cb) {
                                    api.openapi_show_packed_list(related_param(true, true), r, cb);
                                  })
        .get(kRecommendHost, "/show/packed/list.json?guid=" + kEnc + "g&uid=" + kEnc + "u&sid=x%20y&cate=" + kEnc +
                                 "c&atrEnable=true" + kRelatedTail)
        .route(kWebApiHost, "/v2/schemas/decode.json", R"({"total":"2","ids":[{"id":"x y"},{"id":"second"}]})")
        .good(R"({"data":[{"codeId":"c","vPicUrl":"v"},{"title":"no way to play"},{"playLink":"p"}]})",
              [](const oa_video_packed_list& r) {
                ASSERT_EQ(r.data.size(), 2u);
                EXPECT_EQ(r.data[0].vPicUrl, "v");
                EXPECT_EQ(r.data[1].playLink, "p");
              })
        .bad(R"({"data":[{"codeId":"c","vPicUrl":[]}]})", ReadFailure::drop_cached),
    Row::of<oa_schemas_decode>("schemas_decode",
                               [](PalvoOpenApi& api, oa_schemas_decode* r, OpenApiCallback) {
                                 api.openapi_schemas_decode(kOdd, r, kOdd + "t");
                               })
        .get(kWebApiHost, "/v2/schemas/decode.json?" + kClient + "&client_secret=" + test_key("webapi_client_secret") +
                              "&type=" + kEnc + "t&ids=" + kEnc)
        .payload(Payload::none)
        .good(R"({"total":1,"ids":[{"id":"7","id_encode":"X7"}]})",
              [](const oa_schemas_decode& r) {
                EXPECT_EQ(r.total, "1");
                ASSERT_EQ(r.ids.size(), 1u);
                EXPECT_EQ(r.ids[0].id, "7");
                EXPECT_EQ(r.ids[0].id_encode, "X7");
              })
        .bad(R"({"ids":["7"]})", ReadFailure::drop_cached),

    // ---- Shows ----
    Row::of<oa_shows_show>("shows_show",
                           [](PalvoOpenApi& api, oa_shows_show* r, OpenApiCallback cb) {
                             api.openapi_shows_show(kOdd, kOdd + "e", r, cb, false);
                           })
        .get(kWebApiHost, "/v2/shows/show.json?" + kClient + "&show_id=" + kEnc + "&ext=" + kEnc + "e")
        .good(R"({"id":"s","completed":true,"streamtypes":["hd"],"alias":[{"type":"t","alias":"a"}],
                  "attr":{"director":[{"name":"d"}],"performer":[{"name":"p","character":"c"}],"host":[{"name":"h"}]},
                  "episode":{"id":"e","audiolang":[{"lang":"l","vid":"v"}]},"premium":{"price":"9","pay_type":["x"]}})",
              [](const oa_shows_show& r) {
                EXPECT_EQ(r.id, "s");
                EXPECT_TRUE(r.completed);
                EXPECT_EQ(r.streamtypes, std::vector<std::string>{"hd"});
                ASSERT_EQ(r.alias.size(), 1u);
                EXPECT_EQ(r.alias[0].alias, "a");
                EXPECT_EQ(r.alias[0].type, "t");
                ASSERT_EQ(r.attr.director.size(), 1u);
                ASSERT_EQ(r.attr.performer.size(), 1u);
                EXPECT_EQ(r.attr.performer[0].character, "c");
                EXPECT_EQ(r.episode.id, "e");
                ASSERT_EQ(r.episode.audiolang.size(), 1u);
                EXPECT_EQ(r.episode.audiolang[0].vid, "v");
                EXPECT_EQ(r.premium.price, "9");
                EXPECT_EQ(r.premium.pay_type, std::vector<std::string>{"x"});
              })
        .bad(R"({"id":"s","completed":"1"})", ReadFailure::drop_cached),
    Row::of<oa_shows_videos>("shows_videos",
                             [](PalvoOpenApi& api, oa_shows_videos* r, OpenApiCallback cb) {
                               oa_shows_videos_param p;
                               p.client_id = kOdd + "c";
                               p.show_id = kOdd;
                               p.show_videotype = kOdd + ".";
                               p.show_videostage = kOdd + "s";
                               p.audiolang = kOdd + "a";
                               p.orderby = kOdd + "o";
                               p.page = kOdd + "p";
                               p.count = kOdd + "n";
                               p.page_optional = true;
                               api.openapi_shows_videos(p, r, cb, false);
                             })
        .get(kWebApiHost, "/v2/shows/videos.json?client_id=" + kEnc + "c&show_id=" + kEnc + "&show_videotype=" + kEnc +
                              "%2E&show_videostage=" + kEnc + "s&audiolang=" + kEnc + "a&orderby=" + kEnc +
                              "o&page=" + kEnc + "p&count=" + kEnc + "n")
        .good(R"({"total":1,"videos":[{"id":"v","streamtypes":["hd"],"audiolang":[{"lang":"l","vid":"x"}]}]})",
              [](const oa_shows_videos& r) {
                EXPECT_EQ(r.total, "1");
                ASSERT_EQ(r.videos.size(), 1u);
                EXPECT_EQ(r.videos[0].streamtypes, std::vector<std::string>{"hd"});
                ASSERT_EQ(r.videos[0].audiolang.size(), 1u);
                EXPECT_EQ(r.videos[0].audiolang[0].lang, "l");
              })
        .bad(R"({"videos":[{"streamtypes":{"a":"hd"}}]})", ReadFailure::drop_cached),
    Row::of<oa_shows_by_category>("shows_by_category_with_nothing",
                                  [](PalvoOpenApi& api, oa_shows_by_category* r, OpenApiCallback cb) {
                                    api.openapi_shows_by_category("", "", r, cb, "", "", "");
                                  })
        .get(kWebApiHost, "/v2/shows/by_category.json?" + kClient)
        .good(R"({"errno":0,"errmsg":"ok","shows":[{"id":"1","completed":1}]})",
              [](const oa_shows_by_category& r) {
                ASSERT_EQ(r.shows.size(), 1u);
                EXPECT_EQ(r.shows[0].completed, "1");
              })
        .bad(R"({"errno":"0","shows":[{"id":"1"}]})", ReadFailure::drop_cached),
    Row::of<oa_shows_by_category>("shows_by_category",
                                  [](PalvoOpenApi& api, oa_shows_by_category* r, OpenApiCallback cb) {
                                    api.openapi_shows_by_category(kOdd + "c", kOdd + "o", r, cb, kOdd + "p",
                                                                  kOdd + "n", kOdd + "a");
                                  })
        .get(kWebApiHost, "/v2/shows/by_category.json?" + kClient + "&category=" + kEnc + "c&area=" + kEnc +
                              "a&orderby=" + kEnc + "o&page=" + kEnc + "p&count=" + kEnc + "n")
        .good(R"({"shows":[{"id":"1"}]})", [](const oa_shows_by_category& r) { ASSERT_EQ(r.shows.size(), 1u); })
        .bad(R"({"shows":[{"streamtypes":[{}]}]})", ReadFailure::drop_cached),
    Row::of<oa_shows_by_category>("shows_by_category_record",
                                  [](PalvoOpenApi& api, oa_shows_by_category* r, OpenApiCallback cb) {
                                    oa_shows_by_category_param p;
                                    p.category = kOdd + "c";
                                    p.area = kOdd + "a";
                                    p.paid = kOdd + "p";
                                    p.release_year = kOdd + "y";
                                    p.orderby = kOdd + "o";
                                    p.hasvideotype = kOdd + "h";
                                    p.page = kOdd + "g";
                                    p.count = kOdd + "n";
                                    api.openapi_shows_by_category(p, r, cb, false);
                                  })
        .get(kWebApiHost, "/v2/shows/by_category.json?" + kClient + "&category=" + kEnc + "c&area=" + kEnc +
                              "a&release_year=" + kEnc + "y&paid=" + kEnc + "p&orderby=" + kEnc +
                              "o&hasvideotype=" + kEnc + "h&page=" + kEnc + "g&count=" + kEnc + "n")
        .good(R"({"errno":0,"shows":[{"id":"1","hasvideotype":["a"]}]})",
              [](const oa_shows_by_category& r) {
                ASSERT_EQ(r.shows.size(), 1u);
                EXPECT_EQ(r.shows[0].hasvideotype, std::vector<std::string>{"a"});
              })
        .bad(R"({"errno":{"a":1}})", ReadFailure::drop_cached),

    // ---- Searches and schemas ----
    Row::of<oa_searches_keyword_complete>(
        "searches_keyword_complete",
        [](PalvoOpenApi& api, oa_searches_keyword_complete* r, OpenApiCallback cb) {
          api.openapi_searches_keyword_complete(kOdd, r, cb);
        })
        .get(kWebApiHost, "/v2/searches/keyword/complete.json?" + kClient + "&keyword=" + kEnc)
        .good(R"({"total":1,"cost":0.5,"q":"k","r":[{"c":"c1","d":"d1"}]})",
              [](const oa_searches_keyword_complete& r) {
                EXPECT_EQ(r.total, "1");
                EXPECT_EQ(r.cost, "0.5");
                EXPECT_EQ(r.q, "k");
                ASSERT_EQ(r.r.size(), 1u);
                EXPECT_EQ(r.r[0].c, "c1");
                EXPECT_EQ(r.r[0].d, "d1");
              })
        .bad(R"({"q":"k","r":[1]})", ReadFailure::drop_cached),
    Row::of<oa_schemas_video_category>("schemas_video_category",
                                       [](PalvoOpenApi& api, oa_schemas_video_category* r, OpenApiCallback cb) {
                                         api.openapi_schemas_video_category(r, cb);
                                       })
        .get(kWebApiHost, "/v2/schemas/video/category.json")
        .good(R"({"categories":[{"term":"t","id":1,"label":"l","lang":"zh"}]})",
              [](const oa_schemas_video_category& r) {
                ASSERT_EQ(r.categories.size(), 1u);
                EXPECT_EQ(r.categories[0].term, "t");
                EXPECT_EQ(r.categories[0].id, "1");
                EXPECT_EQ(r.categories[0].label, "l");
                EXPECT_EQ(r.categories[0].lang, "zh");
              })
        .bad(R"({"categories":[{"id":[]}]})", ReadFailure::drop_cached),
    Row::of<oa_schemas_sensitive_match>("schemas_sensitive_match",
                                        [](PalvoOpenApi& api, oa_schemas_sensitive_match* r, OpenApiCallback cb) {
                                          api.openapi_schemas_sensitive_match(kOdd + ".-_", r, cb);
                                        })
        .get(kWebApiHost, "/v2/schemas/sensitive/match.json?" + kClient + "&text=" + kEnc + "%2E-_")
        .good(R"({"level":2})", [](const oa_schemas_sensitive_match& r) { EXPECT_EQ(r.level, "2"); })
        .bad(R"({"level":{"a":1}})", ReadFailure::drop_cached),
    Row::of<oa_searches_show_address_unite>(
        "searches_show_address_unite",
        [](PalvoOpenApi& api, oa_searches_show_address_unite* r, OpenApiCallback cb) {
          api.openapi_searches_show_address_unite(kOdd, r, cb, kOdd + "s", kOdd + "t");
        })
        .get(kWebApiHost, "/v2/searches/show/address_unite.json?" + kClient + "&progammeId=" + kEnc +
                              "&source_site=" + kEnc + "s&type=" + kEnc + "t")
        .good(R"({"other":[{"source_site":"no"}],")" + kOdd +
                  R"(":[{"addresses":[{"url":"u","rurl":"r"}],"source_site":"s","total":1}]})",
              [](const oa_searches_show_address_unite& r) {
                EXPECT_EQ(r.programme_id, kOdd);
                ASSERT_EQ(r.list.size(), 1u);
                EXPECT_EQ(r.list[0].source_site, "s");
                EXPECT_EQ(r.list[0].total, "1");
                ASSERT_EQ(r.list[0].addresses.size(), 1u);
                EXPECT_EQ(r.list[0].addresses[0].rurl, "r");
              })
        .bad(R"({")" + kOdd + R"(":{"x":{}}})", ReadFailure::drop_cached),
    Row::of<oa_searches_direct>("searches_direct",
                                [](PalvoOpenApi& api, oa_searches_direct* r, OpenApiCallback cb) {
                                  api.openapi_searches_direct(kOdd, r, cb, kOdd + "t");
                                })
        .get(kWebApiHost, "/v2/searches/direct.json?" + kClient + "&id=" + kEnc + "&type=" + kEnc +
                              "t&device=2&isApple=2")
        .good(R"({"results":{"x":{"programmeSite":[{"id":"s1","spare_text":"no",
                                   "episode":[{"url":"u","opLimit":["o"]}]}]}}})",
              [](const oa_searches_direct& r) {
                ASSERT_EQ(r.programmeSite.size(), 1u);
                EXPECT_EQ(r.programmeSite[0].id, "s1");
                EXPECT_EQ(r.programmeSite[0].spare_text, "");
                ASSERT_EQ(r.programmeSite[0].episode.size(), 1u);
                EXPECT_EQ(r.programmeSite[0].episode[0].url, "u");
                EXPECT_EQ(r.programmeSite[0].episode[0].opLimit, std::vector<std::string>{"o"});
              })
        .bad(R"({"a":{}})", ReadFailure::drop_cached),
    Row::of<oa_schemas_playlist_category>("schemas_playlist_category",
                                          [](PalvoOpenApi& api, oa_schemas_playlist_category* r, OpenApiCallback cb) {
                                            api.openapi_schemas_playlist_category(r, cb);
                                          })
        .get(kWebApiHost, "/v2/schemas/playlist/category.json")
        .good(R"({"category":[{"term":"t","label":"l","lang":"g"}]})",
              [](const oa_schemas_playlist_category& r) {
                ASSERT_EQ(r.category.size(), 1u);
                EXPECT_EQ(r.category[0].term, "t");
                EXPECT_EQ(r.category[0].label, "l");
                EXPECT_EQ(r.category[0].lang, "g");
              })
        .bad(R"({"category":[[]]})", ReadFailure::drop_cached),

    // ---- Relay searches ----
    Row::of<oa_performer_relative_shows>("performer_relative_shows",
                                         [](PalvoOpenApi& api, oa_performer_relative_shows* r, OpenApiCallback cb) {
                                           api.openapi_performer_relative_shows(kOdd + ".", r, cb);
                                         })
        .get(kRelayHost, "/show.show?q=person:" + kEnc +
                             "%2E&fc=&fd=showname%20show_thumburl%20show_vthumburl%20showtotal_vv%20hasvideotype%20"
                             "state%20showcategory%20releasedate%20episode_total%20episode_collected"
                             "&pn=1&pl=6&ob=releasedate:desc&ft=json&rt=show&cl=show_list&h=3")
        .good(R"({"results":[{"showid":"1","state":"normal","episode_total":"3","episode_collected":1,
                              "hasvideotype":["a"]},
                             {"showid":"2","state":"Normal","episode_total":"3","episode_collected":"1"}]})",
              [](const oa_performer_relative_shows& r) {
                ASSERT_EQ(r.results.size(), 1u);
                EXPECT_EQ(r.results[0].showid, "1");
                EXPECT_EQ(r.results[0].episode_total, 3);
                EXPECT_EQ(r.results[0].episode_collected, 1);
                EXPECT_EQ(r.results[0].hasvideotype, std::vector<std::string>{"a"});
              })
        .bad(R"({"results":["normal"]})", ReadFailure::drop_cached),
    Row::of<oa_performers_info>("performers_info",
                                [](PalvoOpenApi& api, oa_performers_info* r, OpenApiCallback cb) {
                                  api.openapi_performers_info({kOdd, "b"}, r, cb);
                                })
        .get(kRelayHost, "/person.person?q=personid:" + kEnc +
                             "%2Cb&fc=&fd=hasthumb%20thumburl%20personname&pn=1&pl=2&ob=episode_showcount:desc"
                             "&ft=json&rt=person&cl=show_list&h=3")
        .good(R"({"results":[{"pk_odperson":"k","personid":"1","personname":"n","hasthumb":1,"thumburl":"t",
                              "spare_text":"no"}]})",
              [](const oa_performers_info& r) {
                ASSERT_EQ(r.results.size(), 1u);
                EXPECT_EQ(r.results[0].pk_odperson, "k");
                EXPECT_EQ(r.results[0].personid, "1");
                EXPECT_EQ(r.results[0].personname, "n");
                EXPECT_EQ(r.results[0].hasthumb, "1");
                EXPECT_EQ(r.results[0].thumburl, "t");
                EXPECT_EQ(r.results[0].spare_text, "");
              })
        .bad(R"({"results":{"a":{"personid":"1"}}})", ReadFailure::drop_cached),
    Row::plain("get_playservice", [](PalvoOpenApi& api, OpenApiCallback cb) { api.openapi_get_playservice(cb); })
        .get(kRelayHost, "/get-playservice")
        .payload(Payload::text)
        .good_payload(R"({"code":"200","addr":"http://play.example/"})",
                      [](const Outcome&, boost::any& payload) {
                        const std::string* address = boost::any_cast<std::string>(&payload);
                        ASSERT_NE(address, nullptr);
                        EXPECT_EQ(*address, "http://play.example/");
                      })
        .on_failure([](const Outcome& out, int) { EXPECT_TRUE(out.payloads.empty()) << "a failure calls nothing"; })
        .passes(3)
        .bad(R"({"code":[],"addr":"a"})", ReadFailure::drop_cached),

    // ---- Topics ----
    Row::of<oa_show_recommend_topic_list>("recommend_topic_list",
                                          [](PalvoOpenApi& api, oa_show_recommend_topic_list* r, OpenApiCallback cb) {
                                            api.openapi_recommend_topic_list(r, cb);
                                          })
        .get(kTopicHost, "/topic_info/recommend_topic_list?" + kClient + "&version=1.0")
        .good(R"({"error":0,"msg":"ok","total":9,"hot_topic_num":5,
                  "result":{"total":2,"topic_list":[{"name":"n","share_text":"s","tid":"t"},{"tid":"no name"}]}})",
              [](const oa_show_recommend_topic_list& r) {
                EXPECT_EQ(r.msg, "ok");
                EXPECT_EQ(r.total, 2);
                EXPECT_EQ(r.hot_topic_num, 0) << "not read by this list";
                ASSERT_EQ(r.topic_list.size(), 1u);
                EXPECT_EQ(r.topic_list[0].name, "n");
                EXPECT_EQ(r.topic_list[0].share_text, "s");
                EXPECT_EQ(r.topic_list[0].tid, "t");
              })
        .bad(R"({"error":"0","msg":"m"})", ReadFailure::ignore),
    Row::of<oa_show_search_topic_list>("show_search_topic_list",
                                       [](PalvoOpenApi& api, oa_show_search_topic_list* r, OpenApiCallback cb) {
                                         api.openapi_show_search_topic_list(kOdd, r, cb);
                                       })
        .get(kTopicHost, "/community/search?" + kClient + "&name=" + kEnc)
        .good(R"({"error":0,"errmsg":"ok","data":[{"name":"n","tid":"t","banner":"b","desc":"d","video_num":3,
                                                   "join_num":"4","comment_num":"5","share_text":"s"}]})",
              [](const oa_show_search_topic_list& r) {
                EXPECT_EQ(r.errmsg, "ok");
                ASSERT_EQ(r.data.size(), 1u);
                EXPECT_EQ(r.data[0].name, "n");
                EXPECT_EQ(r.data[0].video_num, "3");
                EXPECT_EQ(r.data[0].join_num, "4");
                for (const std::string& unread : {r.data[0].tid, r.data[0].banner, r.data[0].desc,
                                                  r.data[0].comment_num, r.data[0].share_text})
                  EXPECT_EQ(unread, "");
              })
        .bad(R"({"error":"0","errmsg":"m"})", ReadFailure::ignore),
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
  PalvoOpenApi api_{1, 30};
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
