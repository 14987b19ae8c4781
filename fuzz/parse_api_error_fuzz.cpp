// Reading any reply into a result header: never crashes, always lands on one of the outcomes a
// caller can tell apart, and reads the same text the same way every time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/api_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  oa_result_header first;
  first.type = "kept";
  first.description = "kept";
  qx::utils::parse_api_error(reply, 0, 200, first);

  // Only an "error" member (its key possibly spelled with escapes) brings the server's own values.
  const bool server_values = reply.find("error") != std::string::npos || reply.find("\\u") != std::string::npos;
  if (reply.empty()) {
    if (first.code != 0 || first.type != "CURL" || first.description != "CURL_ERROR") std::abort();
  } else if (!server_values) {
    if (first.code == -1 || first.code == 1002) {
      if (first.type != "Json" || first.description != (first.code == -1 ? "JsonParseFailed" : "JsonParseEmpty"))
        std::abort();
    } else if (first.code == 0 || first.code == -3) {
      if (first.type != "kept" || first.description != "kept") std::abort();
    } else {
      std::abort();
    }
  }

  oa_result_header second;
  second.type = "kept";
  second.description = "kept";
  qx::utils::parse_api_error(reply, 0, 200, second);
  if (second.code != first.code || second.type != first.type || second.description != first.description) std::abort();
  return 0;
}
