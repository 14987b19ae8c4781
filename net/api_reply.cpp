#include "net/api_reply.h"

#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace qx::utils {
namespace {

const char* const kSensitiveKeys[] = {"client_id", "client_secret", "access_token", "password", "pvtk", "pub_key"};

bool is_sensitive(const std::string& key) {
  for (const char* k : kSensitiveKeys)
    if (key == k) return true;
  return false;
}

// Splits at "&", calling visit(pair, ended_by_ampersand) for each pair in order.
template <typename Visit>
void for_each_pair(const std::string& params, Visit visit) {
  size_t pos = 0;
  while (pos < params.size()) {
    size_t amp = params.find('&', pos);
    bool ended = amp != std::string::npos;
    size_t end = ended ? amp : params.size();
    visit(params.substr(pos, end - pos), ended);
    pos = end + 1;
  }
}

std::string key_of(const std::string& pair) { return pair.substr(0, pair.find('=')); }

// The server's error code: a number that fits an int (reals are cut toward zero), a bool or null.
// Texts, arrays and objects are not numbers, whatever the JSON library would make of them.
bool read_int(const Json::Value& v, int& out) {
  switch (v.type()) {
    case Json::nullValue: out = 0; return true;
    case Json::booleanValue: out = v.asBool() ? 1 : 0; return true;
    case Json::intValue:
    case Json::uintValue:
      if (!v.isInt()) return false;
      out = v.asInt();
      return true;
    case Json::realValue: {
      double d = v.asDouble();
      if (!(d > static_cast<double>(INT_MIN) - 1.0 && d < static_cast<double>(INT_MAX) + 1.0)) return false;
      out = static_cast<int>(std::trunc(d));
      return true;
    }
    default: return false;
  }
}

// Texts only: a number or a bool where the server's text belongs means the reply is not ours.
bool read_text(const Json::Value& v, std::string& out) {
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isString()) return false;
  out = v.asString();
  return true;
}

}  // namespace

bool parse_reply_json(const std::string& reply, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  return reader->parse(reply.data(), reply.data() + reply.size(), &root, nullptr);
}

ApiReply classify_reply(std::string text, int transfer_result, long http_status) {
  ApiReply reply;
  reply.text = std::move(text);
  reply.transfer_result = transfer_result;
  reply.http_status = http_status;
  if (reply.text.empty()) {
    reply.kind = ApiReply::Kind::no_body;
    return reply;
  }
  Json::Value& root = reply.root;
  bool is_json = false;
  bool too_deep = false;
  try {
    is_json = parse_reply_json(reply.text, root);
  } catch (const Json::Exception&) {
    // Nested deeper than the reader takes (whatever follows further in): a reply that cannot be
    // read, told apart from one that is not JSON.
    too_deep = true;
  }
  if (too_deep) {
    reply.kind = ApiReply::Kind::wrong_shape;
  } else if (!is_json) {
    reply.kind = ApiReply::Kind::not_json;
  } else if (root.isNull() || ((root.isArray() || root.isObject()) && root.empty())) {
    reply.kind = ApiReply::Kind::empty_document;
  } else if (!root.isObject()) {
    reply.kind = ApiReply::Kind::wrong_shape;
  } else {
    // Looked up without inserting: the document stays as the server sent it (no "error": null
    // member for readings that walk all of its members).
    const Json::Value& error = static_cast<const Json::Value&>(root)["error"];
    if (error.isArray() && !error.empty()) {
      reply.kind = ApiReply::Kind::wrong_shape;
    } else if (!error.isObject() || error.empty()) {
      reply.kind = ApiReply::Kind::document;
    } else if (!read_int(error["code"], reply.server_code) || !read_text(error["type"], reply.server_type) ||
               !read_text(error["description"], reply.server_description)) {
      reply.kind = ApiReply::Kind::wrong_shape;
    } else {
      reply.kind = ApiReply::Kind::server_error;
    }
  }
  if (reply.kind != ApiReply::Kind::document && reply.kind != ApiReply::Kind::server_error) root = Json::Value();
  return reply;
}

void flatten_reply(const ApiReply& reply, oa_result_header& header) {
  switch (reply.kind) {
    case ApiReply::Kind::no_body:
      header.code = reply.transfer_result != 0 ? reply.transfer_result
                                               : (reply.http_status >= 400 ? 22 /* CURLE_HTTP_RETURNED_ERROR */ : 0);
      header.type = "CURL";
      header.description = "CURL_ERROR";
      return;
    case ApiReply::Kind::not_json:
      header.code = -1;
      header.type = "Json";
      header.description = "JsonParseFailed";
      return;
    case ApiReply::Kind::empty_document:
      header.code = 1002;
      header.type = "Json";
      header.description = "JsonParseEmpty";
      return;
    case ApiReply::Kind::wrong_shape:
      header.code = -3;
      return;
    case ApiReply::Kind::server_error:
      header.code = reply.server_code;
      header.type = reply.server_type;
      header.description = reply.server_description;
      return;
    case ApiReply::Kind::document:
      header.code = 0;
      return;
  }
}

void parse_api_error(const std::string& reply, int transfer_result, long http_status, oa_result_header& header) {
  flatten_reply(classify_reply(reply, transfer_result, http_status), header);
}

std::string StripSensitiveParams(const std::string& params) {
  std::string out;
  for_each_pair(params, [&](const std::string& pair, bool ended) {
    if (is_sensitive(key_of(pair))) return;
    out += pair;
    if (ended) out += '&';
  });
  return out;
}

std::string TraceableParams(const std::string& params) {
  std::string out;
  for_each_pair(StripSensitiveParams(params), [&](const std::string& pair, bool ended) {
    size_t eq = pair.find('=');
    out += pair.substr(0, eq);
    if (eq != std::string::npos) out += "=<" + std::to_string(pair.size() - eq - 1) + ">";
    if (ended) out += '&';
  });
  return out;
}

}  // namespace qx::utils
