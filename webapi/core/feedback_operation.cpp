#include "webapi/core/feedback_operation.h"

#include "webapi/core/openapi.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kFeedbackReceive{HttpMethod::post, kWebApiHost, "/v2/feedback/receive.json"};

// "result" must be a text (or absent / null): a number, a bool or an object is not an answer
// this client understands.
void read_feedback(const Json::Value& root, oa_feedback_receive& record) {
  const Json::Value& result = root["result"];
  if (result.isNull())
    record.result.clear();
  else if (result.isString())
    record.result = result.asString();
  else
    throw ReplyShapeError("result");
}

}  // namespace

void PalvoOpenApi::openapi_feedback_receive(const std::string data, oa_feedback_receive* result,
                                            OpenApiCallback callback) {
  run_operation(kFeedbackReceive, RequestParams().add("data", data), result, callback, read_feedback);
}

}  // namespace qx::utils
