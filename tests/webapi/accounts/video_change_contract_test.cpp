// Video changes, upload tags and the course check: their contract rows, the tag list and the
// course check's reading and client-type marker.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/settings/reg_edit.h"
#include "tests/webapi/accounts/account_fixture.h"
#include "tests/webapi/support/operation_contract.h"

namespace palvo::test {
namespace {

using qx::utils::kWebApiHost;

const std::string kTagsPath = "/v2/uploads/info/tags.json";
const std::string kCoursePath = "/v2/videos/show_iscourse.json";

oa_videos_update_param update_request(bool with_optional) {
  oa_videos_update_param param;
  param.client_id = kOdd + "c";
  param.access_token = kOdd + "a";
  param.video_id = kOdd + "v";
  param.copyright_type = with_optional ? kOdd + "r" : "";
  param.public_type = with_optional ? kOdd + "p" : "";
  if (with_optional) {
    param.title = kOdd + "T";
    param.tags = kOdd + "t";
    param.category = kOdd + "g";
    param.watch_password = kOdd + "w";
    param.description = kOdd + "d";
    param.thumbnail_seq = kOdd + "s";
    param.panorama = kOdd + "n";
  }
  return param;
}

const std::string kUpdateRequired =
    "client_id=" + kEnc + "c&access_token=" + kEnc + "a&video_id=" + kEnc + "v&copyright_type=";

const Row kRows[] = {
    Row::of<oa_videos_destroy>("videos_destroy",
                               [](PalvoOpenApi& api, oa_videos_destroy* r, OpenApiCallback cb) {
                                 api.openapi_videos_destroy(kOdd, kOdd + "v", r, cb);
                               })
        .post(kWebApiHost, "/v2/videos/destroy.json", kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v")
        .good(R"({"id":"v1"})", [](const oa_videos_destroy& r) { EXPECT_EQ(r.id, "v1"); })
        .bad(R"({"id":{"v":1}})", ReadFailure::drop_cached),
    Row::of<oa_videos_update>("videos_update_required_only",
                              [](PalvoOpenApi& api, oa_videos_update* r, OpenApiCallback cb) {
                                api.openapi_videos_update(update_request(false), r, cb);
                              })
        .post(kWebApiHost, "/v2/videos/update.json", kUpdateRequired + "&public_type=")
        .good(R"({"id":12})", [](const oa_videos_update& r) { EXPECT_EQ(r.id, "12"); })
        .bad(R"({"id":["v1"]})", ReadFailure::drop_cached),
    Row::of<oa_videos_update>("videos_update_all",
                              [](PalvoOpenApi& api, oa_videos_update* r, OpenApiCallback cb) {
                                api.openapi_videos_update(update_request(true), r, cb);
                              })
        .post(kWebApiHost, "/v2/videos/update.json",
              kUpdateRequired + kEnc + "r&public_type=" + kEnc + "p&title=" + kEnc + "T&tags=" + kEnc +
                  "t&watch_password=" + kEnc + "w&description=" + kEnc + "d&thumbnail_seq=" + kEnc +
                  "s&category=" + kEnc + "g&panorama=" + kEnc + "n")
        .good(R"({"id":"v1"})", [](const oa_videos_update& r) { EXPECT_EQ(r.id, "v1"); })
        .bad(R"({"id":{"v":1}})", ReadFailure::drop_cached),
    Row::of<oa_videos_favorite_destroy>("videos_favorite_destroy",
                                        [](PalvoOpenApi& api, oa_videos_favorite_destroy* r, OpenApiCallback cb) {
                                          api.openapi_videos_favorite_destroy(kOdd, kOdd + "v", r, cb);
                                        })
        .post(kWebApiHost, "/v2/videos/favorite/destroy.json",
              kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v")
        .good(R"({"id":"v1"})", [](const oa_videos_favorite_destroy& r) { EXPECT_EQ(r.id, "v1"); })
        .bad(R"({"id":{"v":1}})", ReadFailure::drop_cached),
    Row::of<oa_videos_favorite_create>("videos_favorite_create",
                                       [](PalvoOpenApi& api, oa_videos_favorite_create* r, OpenApiCallback cb) {
                                         api.openapi_videos_favorite_create(kOdd, kOdd + "v", r, cb, kOdd + "p");
                                       })
        .post(kWebApiHost, "/v2/videos/favorite/create.json",
              kClient + "&access_token=" + kEnc + "&video_id=" + kEnc + "v&playlist_id=" + kEnc + "p")
        .good(R"({"id":"v1"})", [](const oa_videos_favorite_create& r) { EXPECT_EQ(r.id, "v1"); })
        .bad(R"({"id":{"v":1}})", ReadFailure::drop_cached),
    Row::of<oa_videos_favorite_create>("videos_favorite_create_without_playlist",
                                       [](PalvoOpenApi& api, oa_videos_favorite_create* r, OpenApiCallback cb) {
                                         api.openapi_videos_favorite_create("t", "v", r, cb, "");
                                       })
        .post(kWebApiHost, "/v2/videos/favorite/create.json", kClient + "&access_token=t&video_id=v")
        .good(R"({"other":"x"})", [](const oa_videos_favorite_create& r) { EXPECT_EQ(r.id, ""); })
        .bad(R"({"id":[]})", ReadFailure::drop_cached),
    Row::of<oa_uploads_info_tags>("uploads_info_tags",
                                  [](PalvoOpenApi& api, oa_uploads_info_tags* r, OpenApiCallback cb) {
                                    api.openapi_uploads_info_tags(kOdd, r, cb);
                                  })
        .post(kWebApiHost, kTagsPath, kClient + "&access_token=" + kEnc)
        .good(R"({"total":2,"tags":[{"name":"game","id":1},{"name":"music"}]})",
              [](const oa_uploads_info_tags& r) {
                EXPECT_EQ(r.total, "2");
                EXPECT_EQ(r.tags, (std::vector<std::string>{"game", "music"}));
              })
        .bad(R"({"total":"1","tags":[{"name":{"x":1}}]})", ReadFailure::drop_cached),
    Row::of<oa_edcation_paid_video>("edcation_paid_video",
                                    [](PalvoOpenApi& api, oa_edcation_paid_video* r, OpenApiCallback cb) {
                                      api.openapi_edcation_paid_video(kOdd, r, cb);
                                    })
        .get(kWebApiHost, kCoursePath + "?" + kClient + "&video_id=" + kEnc)
        .good(R"({"data":{"id":"v1","types":{"course":1}}})",
              [](const oa_edcation_paid_video& r) {
                EXPECT_EQ(r.id, "v1");
                EXPECT_EQ(r.course, "1");
              })
        .bad(R"({"data":"v1"})", ReadFailure::drop_cached),
};

INSTANTIATE_TEST_SUITE_P(VideoChanges, OperationContract, ::testing::ValuesIn(kRows), RowName());

using VideoChangeTest = AccountFixture;

// A tag is the "name" of its element; an element that is not an object ends the reading.
TEST_F(VideoChangeTest, UploadTagsAreTheNamesOfTheirElements) {
  const struct {
    const char* reply;
    int code;
    std::vector<std::string> tags;  // after "kept", which was there before
  } cases[] = {
      {R"({"total":"3","tags":[{"name":"a"},{"id":2},{"name":"c"}]})", 0, {"kept", "a", "", "c"}},
      {R"({"total":"3","tags":[{"name":"a"},"b",{"name":"c"}]})", -3, {"kept", "a"}},
      {R"({"total":"3","tags":[{"name":"a"},null,{"name":7}]})", 0, {"kept", "a", "", "7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kTagsPath, c.reply);
    oa_uploads_info_tags tags;
    tags.tags = {"kept"};
    api_.openapi_uploads_info_tags("t", &tags, nullptr);
    EXPECT_EQ(tags.header.code, c.code);
    EXPECT_EQ(tags.total, "3");
    EXPECT_EQ(tags.tags, c.tags);
  }
}

TEST_F(VideoChangeTest, CourseCheck) {
  const struct {
    const char* reply;
    int code;
    const char* id;
    const char* course;
  } cases[] = {
      {R"({"data":{"id":"v1","types":{"course":"c"}}})", 0, "v1", "c"},
      {R"({"other":1})", 0, "", ""},
      {R"({"data":{"id":"v1"}})", 0, "v1", ""},
      {R"({"data":"v1"})", -3, "old", "old"},
      {R"({"data":{"id":"v1","types":["c"]}})", -3, "v1", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    reply(kCoursePath, c.reply);
    oa_edcation_paid_video course;
    course.id = "old";
    course.course = "old";
    api_.openapi_edcation_paid_video("v1", &course, nullptr);
    EXPECT_EQ(course.header.code, c.code);
    EXPECT_EQ(course.id, c.id);
    EXPECT_EQ(course.course, c.course);
    EXPECT_EQ(stored(web_), c.code == 0) << "a reply that does not fit is dropped from the cache";
  }
}

// The course check marks the client's type on every call, before its request.
TEST_F(VideoChangeTest, CourseCheckMarksTheClientTypeOnEveryCall) {
  reply(kCoursePath, R"({"data":{"id":"v1"}})");
  {
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo", true);
    ASSERT_TRUE(key.is_open());
    ASSERT_TRUE(key.write_string(L"show_info", L"clientinfo"));
  }
  const auto marker = [] { return RegEdit(HKEY_CURRENT_USER, L"Software\\PalVo", false).get_string(L"client_type"); };
  for (const char* kind : {"", "fresh", ""}) {
    RegEdit(HKEY_CURRENT_USER, L"Software\\PalVo", false).delete_value(L"client_type");
    qx::utils::install_kind_text() = kind;
    oa_edcation_paid_video course;
    api_.openapi_edcation_paid_video("v1", &course, nullptr);
    EXPECT_EQ(course.header.code, 0);
    EXPECT_EQ(marker(), *kind != '\0' ? L"new" : L"old") << kind;
  }
  qx::utils::install_kind_text().clear();
  EXPECT_EQ(web_.request_count(), 3u);
}

}  // namespace
}  // namespace palvo::test
