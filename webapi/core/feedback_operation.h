#pragma once
// The record of the feedback operation (PalvoOpenApi::openapi_feedback_receive).

#include <string>

#include "net/result_header.h"

struct oa_feedback_receive {
  oa_result_header header;
  std::string result;  // the reply's "result" text
};
