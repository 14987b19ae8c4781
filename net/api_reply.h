#pragma once
// Reading a web-API reply into its result header, and the parameter text that traces may show.

#include <json/json.h>

#include <string>

#include "net/result_header.h"

namespace qx::utils {

// Parses a reply with the JSON reader's default features; false when it is not JSON. A document
// nested deeper than the reader takes (about 1000 levels) throws Json::Exception.
bool parse_reply_json(const std::string& reply, Json::Value& root);

// One reply, parsed once, with its kind of outcome kept apart until flatten_reply turns it into
// a result header.
struct ApiReply {
  enum class Kind {
    document,        // an object the operation may read (possibly with an "error" object of code 0)
    no_body,         // nothing came: a failed transfer, or a success with an empty body
    not_json,        // the body is not JSON
    empty_document,  // null, [] or {}
    wrong_shape,     // an array or a plain value at the top, an "error" member of the wrong kind, or
                     // a document nested deeper than the reader takes
    server_error,    // an object whose "error" object carries the server's code, type and description
  };

  Kind kind = Kind::no_body;
  std::string text;        // the body as received
  Json::Value root;        // the parsed document, for `document` and `server_error`
  int transfer_result = 0;  // libcurl's result of the last attempt
  long http_status = 0;     // the HTTP status of the last response, 0 when none came
  int server_code = 0;      // for `server_error`
  std::string server_type;
  std::string server_description;
};

// Classifies `text` (one parse); never throws for what the text holds.
ApiReply classify_reply(std::string text, int transfer_result, long http_status);

// The one place where a reply becomes a result header:
//   no_body: the transfer result (or 22 when it succeeded with an HTTP status >= 400),
//            "CURL", "CURL_ERROR";
//   not_json: -1, "Json", "JsonParseFailed";  empty_document: 1002, "Json", "JsonParseEmpty";
//   server_error: the "error" object's "code", "type" and "description";
//   wrong_shape: -3 (texts kept);  document: 0 (texts kept).
void flatten_reply(const ApiReply& reply, oa_result_header& header);

// classify_reply, then flatten_reply.
void parse_api_error(const std::string& reply, int transfer_result, long http_status, oa_result_header& header);

// "a=1&client_id=x&b=2" -> "a=1&b=2": pairs whose key (text before the first "=") is one of
// "client_id", "client_secret", "access_token", "password", "pvtk", "pub_key" are removed with the
// "&" that ends them; a removed last pair leaves the "&" before it. Other pairs stay in order.
std::string StripSensitiveParams(const std::string& params);

// The parameters as a trace may show them: StripSensitiveParams, then every remaining value
// replaced by its length ("a=<1>&b=<2>"), so no user text (contact details) reaches a trace.
std::string TraceableParams(const std::string& params);

}  // namespace qx::utils
