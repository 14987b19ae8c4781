// Channel filters and data feeds: one contract row each.

#include <string>

#include <gtest/gtest.h>

#include "tests/webapi/catalog/channel_feed_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kClientConfigHost;
using qx::utils::kIndexHost;
using qx::utils::kRecommendFeedHost;
using qx::utils::kWebApiHost;

const KeyedTexts<oa_channel_hotinfo> kHotInfoTexts = {{"title", &oa_channel_hotinfo::title},
                                                      {"vv", &oa_channel_hotinfo::vv},
                                                      {"asubTrend", &oa_channel_hotinfo::asubTrend},
                                                      {"homepageurl", &oa_channel_hotinfo::homepageurl},
                                                      {"order", &oa_channel_hotinfo::order}};

using Entry = oa_headline_list_item3;
const KeyedTexts<Entry> kEntryTexts = {
    {"id", &Entry::id},
    {"codeId", &Entry::codeId},
    {"algInfo", &Entry::algInfo},
    {"title", &Entry::title},
    {"playLink", &Entry::playLink},
    {"picUrl", &Entry::picUrl},
    {"recReason", &Entry::recReason},
    {"streamtypes", &Entry::streamtypes},
    {"idDrm", &Entry::idDrm},
    {"recClickLogUrl", &Entry::recClickLogUrl},
    {"recFeedbackLogUrl", &Entry::recFeedbackLogUrl},
};
using Uploader = oa_headline_list_uploader;
const KeyedTexts<Uploader> kUploaderTexts = {
    {"id", &Uploader::id},     {"codeid", &Uploader::codeid},     {"type", &Uploader::type},
    {"dma", &Uploader::dma},   {"algInfo", &Uploader::algInfo},   {"icon", &Uploader::icon},
    {"name", &Uploader::name}, {"homelink", &Uploader::homelink}, {"subscribe", &Uploader::subscribe},
    {"recClickLogUrl_uploader", &Uploader::recClickLogUrl_uploader},
};
using Tag = oa_headline_list_item2;
const KeyedTexts<Tag> kTagTexts = {
    {"id", &Tag::id}, {"type", &Tag::type}, {"name", &Tag::name}, {"recClickLogUrl_tag", &Tag::recClickLogUrl_tag}};
using Reason = oa_headline_list_item1;
const KeyedTexts<Reason> kReasonTexts = {
    {"fbid", &Reason::fbid}, {"fbname", &Reason::fbname}, {"fb_detail", &Reason::fb_detail}};

const std::string kHeadlineEntry = own_name_object(
    kEntryTexts, R"("offset":1,"type":"2","dct":3,"dma":4,"playAmount":1500,"commentCount":6,"upCount":7,
                    "downCOunt":8,"totalTime":"245.8","subscribe":true,
                    "fbReason":[)" + own_name_object(kReasonTexts) +
                     R"(],"tags":[)" + own_name_object(kTagTexts) + R"(],"uploader":)" +
                     own_name_object(kUploaderTexts));

oa_headline_list_param odd_headline_param() {
  oa_headline_list_param param;
  param.uid = kOddValue;
  param.picSize = 1;
  param.callback = kOddValue;
  param.feedtype = 2;
  param.max_offset = 3;
  param.min_offset = -4;
  param.appVer = kOddValue;
  param.network = kOddValue;
  return param;
}

const Row kRows[] = {
    Row::of<oa_channel_filter_info_list>("channel_filter_info_list",
                                         [](PalvoOpenApi& api, oa_channel_filter_info_list* r, OpenApiCallback cb) {
                                           api.openapi_channel_filter_info_list(3, r, cb);
                                         })
        .get(kClientConfigHost, "/filter/3")
        .payload(Payload::record_pointer)
        .passes(3)
        .good(R"({"version":3,"id":86,"name":"N","showlist_genre":[{"id":"1","name":"A"}],"showlist_quality":[]})",
              [](const oa_channel_filter_info_list& r) {
                ASSERT_EQ(r.channels.size(), 1u);
                const showlist_channel_info* d = r.channels.at(86);
                EXPECT_EQ(typeid(*d), typeid(showlist_channel_info));
                EXPECT_EQ(d->id, 86);
                EXPECT_EQ(d->name, "N");
                EXPECT_EQ(d->type_flag, "1");
                ASSERT_EQ(d->showlist_genre.size(), 1u);
                EXPECT_EQ(d->showlist_genre[0].id, "1");
                EXPECT_EQ(d->showlist_genre[0].name, "A");
                EXPECT_EQ(d->showlist_genre[0].code, "g");
                EXPECT_TRUE(d->showlist_genre[0].flag);
                EXPECT_TRUE(d->showlist_quality.empty());
              })
        .bad(R"({"version":"2","id":86,"showlist_genre":[{"id":"1","name":"A"}]})", ReadFailure::drop_cached),
    Row::of<oa_channel_hotinfo_list>("channel_hotinfo_list",
                                     [](PalvoOpenApi& api, oa_channel_hotinfo_list* r, OpenApiCallback cb) {
                                       api.set_wall_clock([] { return local_noon(2015, 7, 9); });
                                       api.openapi_channel_hotinfo_list(97, 0, 19, r, cb);
                                     })
        .get(kIndexHost, "/dataapi/getData?num=700009&orderPro=vv&startindex=0&endindex=19&channelId=97&time=2015-07-09")
        .good(R"({"code":3,"result":{"data":[)" + own_name_object(kHotInfoTexts) + "]}}",
              [](const oa_channel_hotinfo_list& r) {
                EXPECT_EQ(r.reply_code, 3);
                ASSERT_EQ(r.channels.size(), 1u);
                ASSERT_EQ(r.channels.at(97).size(), 1u);
                expect_own_names(r.channels.at(97)[0], kHotInfoTexts);
              })
        .bad(R"({"code":0,"result":{"data":[{"title":{}}]}})", ReadFailure::ignore),
    Row::of<oa_headline_list>("headline_list",
                              [](PalvoOpenApi& api, oa_headline_list* r, OpenApiCallback cb) {
                                api.openapi_headline_list(odd_headline_param(), r, cb);
                              })
        .get(kRecommendFeedHost, "/feed/packed/list.json?guid={device_id}&uid=" + kOddValueEncoded +
                                     "&apptype=2&pg=34&module=10&picSize=1&callback=" + kOddValueEncoded +
                                     "&feedtype=2&max_offset=3&min_offset=-4&appVer=" + kOddValueEncoded +
                                     "&network=" + kOddValueEncoded)
        .good(R"({"e":"0","ver":"v","ord":"o","totalNum":"9","videoNum":8,"req_id":"r","hasNoData":"false",
                  "data":[)" + kHeadlineEntry + "]}",
              [](const oa_headline_list& r) {
                EXPECT_EQ(r.ver, "v");
                EXPECT_EQ(r.ord, "o");
                EXPECT_EQ(r.totalNum, 9);
                EXPECT_EQ(r.videoNum, 8);
                EXPECT_EQ(r.req_id, "r");
                EXPECT_EQ(r.hasNoData, "false");
                ASSERT_EQ(r.data.size(), 1u);
                const Entry& e = r.data[0];
                expect_own_names(e, kEntryTexts);
                EXPECT_EQ(std::vector<int>({e.offset, e.type, e.dct, e.dma, e.playAmount, e.commentCount, e.upCount,
                                            e.downCOunt}),
                          std::vector<int>({1, 2, 3, 4, 1500, 6, 7, 8}));
                EXPECT_EQ(e.totalTime, 245.0f);
                EXPECT_TRUE(e.subscribe);
                ASSERT_EQ(e.fbReason.size(), 1u);
                expect_own_names(e.fbReason[0], kReasonTexts);
                ASSERT_EQ(e.tags.size(), 1u);
                expect_own_names(e.tags[0], kTagTexts);
                expect_own_names(e.uploader, kUploaderTexts);
              })
        .bad(R"({"e":{}})", ReadFailure::ignore),
    Row::of<uploaded_qulity_list>("uploaded_qulity_list",
                                  [](PalvoOpenApi& api, uploaded_qulity_list* r, OpenApiCallback cb) {
                                    api.openapi_uploaded_qulity_list(kOddValue, r, cb);
                                  })
        .get(kWebApiHost, "/v2/p/vvcounter/batchvv.json?client_id=3f9d0a6c7e21b4c8&vids=[" + kOddValueEncoded)
        .good(R"({"code":0,"result":[{"vid":"v1","vv":"12"},{"vid":"v2","vv":3}]})",
              [](const uploaded_qulity_list& r) {
                ASSERT_EQ(r.result.size(), 2u);
                EXPECT_EQ(r.result[0].vid, "v1");
                EXPECT_EQ(r.result[0].vv, "12");
                EXPECT_EQ(r.result[1].vid, "v2");
                EXPECT_EQ(r.result[1].vv, "3");
              })
        .bad(R"({"code":0,"result":[{"vid":{}}]})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(ChannelFeeds, OperationContract, ::testing::ValuesIn(kRows), RowName());

}  // namespace
}  // namespace palvo::test
