#pragma once
// Reading a web-API reply into its result header, and the parameter text that traces may show.

#include <json/json.h>

#include <string>

#include "net/result_header.h"

namespace qx::utils {

// Parses a reply with the JSON reader's default features; false when it is not JSON.
bool parse_reply_json(const std::string& reply, Json::Value& root);

// Sets `header` from `reply`:
//   empty reply: the transfer result (or 22 when it succeeded with an HTTP status >= 400),
//                "CURL", "CURL_ERROR";
//   not JSON: -1, "Json", "JsonParseFailed";  null, [] or {}: 1002, "Json", "JsonParseEmpty";
//   an object whose "error" is an object with members: its "code", "type" and "description";
//   a document of any other shape, or an "error" member of the wrong types: -3 (texts kept);
//   anything else: 0 (texts kept).
void parse_api_error(const std::string& reply, int transfer_result, long http_status, oa_result_header& header);

// "a=1&client_id=x&b=2" -> "a=1&b=2": pairs whose key (text before the first "=") is one of
// "client_id", "client_secret", "access_token", "password", "pvtk", "pub_key" are removed with the
// "&" that ends them; a removed last pair leaves the "&" before it. Other pairs stay in order.
std::string StripSensitiveParams(const std::string& params);

// The parameters as a trace may show them: StripSensitiveParams, then every remaining value
// replaced by its length ("a=<1>&b=<2>"), so no user text (contact details) reaches a trace.
std::string TraceableParams(const std::string& params);

}  // namespace qx::utils
