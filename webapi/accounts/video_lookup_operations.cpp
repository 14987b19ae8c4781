#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

// A reply that does not fit stays stored: the lookups mark the record (or the element) instead.
constexpr OperationSpec kVideosShow{HttpMethod::get, kWebApiHost, "/v2/videos/show.json", true,
                                    ReadFailure::keep_cached};
constexpr OperationSpec kVideosShowBatch{HttpMethod::get, kWebApiHost, "/v2/videos/show_batch.json", true,
                                         ReadFailure::keep_cached};

constexpr char kBackspace = '\x08';

}  // namespace

void read_video_title(const Json::Value& value, std::string& out) {
  read_text(value, out);
  if (!out.empty() && out.front() == kBackspace) out.erase(0, 1);
}

void read_batch_video(const Json::Value& value, oa_videos_show& out) {
  out.header.code = 0;
  AccountOperations::parse_video_info(value, &out);
}

bool AccountOperations::parse_video_info(const Json::Value& video, oa_videos_show* out) {
  try {
    read_record(video, *out);
    return true;
  } catch (const ReplyShapeError&) {
  } catch (const Json::Exception&) {
  }
  out->header.code = -3;
  return false;
}

void AccountOperations::openapi_videos_show(const std::string& video_id, oa_videos_show* result,
                                            OpenApiCallback callback, const std::string& ext, const bool& use_cache) {
  run_operation(kVideosShow, RequestParams().add("video_id", video_id).add_if_not_empty("ext", ext), result, callback,
                RequestOptions().cached(use_cache),
                [](const Json::Value& root, oa_videos_show& video) { parse_video_info(root, &video); });
}

void AccountOperations::openapi_videos_show_batch(const std::string& video_ids, oa_videos_show_batch* result,
                                                  OpenApiCallback callback, const std::string& ext) {
  run_operation(kVideosShowBatch, RequestParams().add("video_ids", video_ids).add_if_not_empty("ext", ext), result,
                callback);
}

}  // namespace qx::utils
