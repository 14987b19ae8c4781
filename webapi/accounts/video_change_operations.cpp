#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kVideosDestroy{HttpMethod::post, kWebApiHost, "/v2/videos/destroy.json"};
constexpr OperationSpec kVideosUpdate{HttpMethod::post, kWebApiHost, "/v2/videos/update.json", false};
constexpr OperationSpec kFavoriteDestroy{HttpMethod::post, kWebApiHost, "/v2/videos/favorite/destroy.json"};
constexpr OperationSpec kFavoriteCreate{HttpMethod::post, kWebApiHost, "/v2/videos/favorite/create.json"};
constexpr OperationSpec kUploadTags{HttpMethod::post, kWebApiHost, "/v2/uploads/info/tags.json"};
constexpr OperationSpec kPaidCourse{HttpMethod::get, kWebApiHost, "/v2/videos/show_iscourse.json", false};

RequestParams video_params(const std::string& access_token, const std::string& video_id) {
  RequestParams params;
  params.add("access_token", access_token).add("video_id", video_id);
  return params;
}

}  // namespace

void read_tag_name(const Json::Value& value, std::string& out) {
  read_text(member_of(value, "name"), out);
}

void AccountOperations::openapi_videos_destroy(const std::string& access_token, const std::string& video_id,
                                               oa_videos_destroy* result, OpenApiCallback callback) {
  run_operation(kVideosDestroy, video_params(access_token, video_id), result, callback);
}

void AccountOperations::openapi_videos_update(const oa_videos_update_param& param, oa_videos_update* result,
                                              OpenApiCallback callback) {
  RequestParams params;
  params.add("client_id", param.client_id)
      .add("access_token", param.access_token)
      .add("video_id", param.video_id)
      .add("copyright_type", param.copyright_type)
      .add("public_type", param.public_type)
      .add_if_not_empty("title", param.title)
      .add_if_not_empty("tags", param.tags)
      .add_if_not_empty("watch_password", param.watch_password)
      .add_if_not_empty("description", param.description)
      .add_if_not_empty("thumbnail_seq", param.thumbnail_seq)
      .add_if_not_empty("category", param.category)
      .add_if_not_empty("panorama", param.panorama);
  run_operation(kVideosUpdate, params, result, callback);
}

void AccountOperations::openapi_videos_favorite_destroy(const std::string& access_token, const std::string& video_id,
                                                        oa_videos_favorite_destroy* result, OpenApiCallback callback) {
  run_operation(kFavoriteDestroy, video_params(access_token, video_id), result, callback);
}

void AccountOperations::openapi_videos_favorite_create(const std::string& access_token, const std::string& video_id,
                                                       oa_videos_favorite_create* result, OpenApiCallback callback,
                                                       const std::string& playlist_id) {
  run_operation(kFavoriteCreate, video_params(access_token, video_id).add_if_not_empty("playlist_id", playlist_id),
                result, callback);
}

void AccountOperations::openapi_uploads_info_tags(const std::string& access_token, oa_uploads_info_tags* result,
                                                  OpenApiCallback callback) {
  run_operation(kUploadTags, RequestParams().add("access_token", access_token), result, callback);
}

void AccountOperations::openapi_edcation_paid_video(const std::string& video_id, oa_edcation_paid_video* result,
                                                    OpenApiCallback callback) {
  run_operation(kPaidCourse, RequestParams().add("client_id", client_id_marked()).add("video_id", video_id), result,
                callback);
}

}  // namespace qx::utils
