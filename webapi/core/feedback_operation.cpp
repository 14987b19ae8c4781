#include "webapi/core/feedback_operation.h"

#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kFeedbackReceive{HttpMethod::post, kWebApiHost, "/v2/feedback/receive.json"};

}  // namespace

void read_text_only(const Json::Value& value, std::string& out) {
  if (!value.isNull() && !value.isString()) throw ReplyShapeError("result");
  read_text(value, out);
}

void FeedbackOperation::openapi_feedback_receive(const std::string data, oa_feedback_receive* result,
                                                 OpenApiCallback callback) {
  run_operation(kFeedbackReceive, RequestParams().add("data", data), result, callback);
}

}  // namespace qx::utils
