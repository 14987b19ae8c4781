#pragma once
// The feedback operation and its record: the one operation the recorder itself calls, declared
// the way every operation family declares its own (webapi/README.md).

#include <string>
#include <tuple>

#include "net/result_header.h"
#include "webapi/core/openapi_client.h"
#include "webapi/core/record_fields.h"

struct oa_feedback_receive {
  oa_result_header header;
  std::string result;  // the reply's "result" text
};

namespace qx::utils {

// A text or null only: a number, a bool or an object is not an answer this client understands.
void read_text_only(const Json::Value& value, std::string& out);

}  // namespace qx::utils

constexpr auto fields(const oa_feedback_receive*) {
  using namespace qx::utils;
  return std::make_tuple(field("result", &oa_feedback_receive::result, read_text_only));
}

namespace qx::utils {

class FeedbackOperation : public virtual OpenApiClient {
 public:
  // Posts the feedback JSON text `data` to "/v2/feedback/receive.json".
  void openapi_feedback_receive(const std::string data, oa_feedback_receive* result, OpenApiCallback callback);
};

}  // namespace qx::utils
