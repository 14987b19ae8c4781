#include "webapi/accounts/playlist_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kCaptchaGet{HttpMethod::post, kWebApiHost, "/v2/captcha/get.json"};
constexpr OperationSpec kCommentsCreate{HttpMethod::post, kWebApiHost, "/v2/comments/create.json"};
constexpr OperationSpec kCommentsHotByVideo{HttpMethod::get, kWebApiHost, "/v2/comments/hot/by_video.json"};
constexpr OperationSpec kCommentsByVideo{HttpMethod::get, kWebApiHost, "/v2/comments/by_video.json"};
constexpr OperationSpec kDomainValidate{HttpMethod::get, kWebApiHost, "/v2/interact/domain/validate.json"};
constexpr OperationSpec kGiftInfoGet{HttpMethod::get, kWebApiHost, "/v2/interact/giftInfo/get.json"};

RequestParams comment_page(const std::string& video_id, const std::string& page, const std::string& count) {
  return RequestParams().add("video_id", video_id).add("page", page).add("count", count);
}

}  // namespace

void PlaylistOperations::openapi_captcha_get(oa_captcha_get* result, OpenApiCallback callback) {
  run_operation(kCaptchaGet, RequestParams(), result, callback);
}

void PlaylistOperations::openapi_comments_create(const oa_comments_create_param& param, oa_comments_create* result,
                                                 OpenApiCallback callback) {
  run_operation(kCommentsCreate,
                RequestParams()
                    .add("access_token", param.access_token)
                    .add("video_id", param.video_id)
                    .add("content", param.content)
                    .add_if_not_empty("reply_id", param.reply_id)
                    .add_if_not_empty("captcha_key", param.captcha_key)
                    .add_if_not_empty("captcha_text", param.captcha_text),
                result, callback);
}

void PlaylistOperations::openapi_comments_hot_by_video(const std::string& video_id, oa_comments_by_video* result,
                                                       OpenApiCallback callback, const std::string& page,
                                                       const std::string& count) {
  run_operation(kCommentsHotByVideo, comment_page(video_id, page, count), result, callback);
}

void PlaylistOperations::openapi_comments_by_video(const std::string& video_id, oa_comments_by_video* result,
                                                   OpenApiCallback callback, const std::string& page,
                                                   const std::string& count) {
  run_operation(kCommentsByVideo, comment_page(video_id, page, count), result, callback);
}

void PlaylistOperations::openapi_interact_domain_validate(const std::string& url, oa_interact_domain_validate* result,
                                                          OpenApiCallback callback) {
  run_operation(kDomainValidate, RequestParams().add("url", url), result, callback);
}

void PlaylistOperations::openapi_interact_giftinfo_get(oa_interact_giftinfo_get* result, OpenApiCallback callback) {
  run_operation(kGiftInfoGet, RequestParams(), result, callback);
}

}  // namespace qx::utils
