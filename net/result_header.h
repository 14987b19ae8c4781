#pragma once
// The outcome of one web-API request, at the start of every result record.

#include <string>

struct oa_result_header {
  int code = 0;             // 0 success; a libcurl result; -1, -3, 1002; or the server's error code
  std::string type;         // "CURL", "Json" or the server's error type
  std::string description;  // "CURL_ERROR", "JsonParseFailed", "JsonParseEmpty" or the server's text
};
