#include "net/api_reply.h"

#include <climits>
#include <cmath>
#include <memory>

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

void parse_api_error(const std::string& reply, int transfer_result, long http_status, oa_result_header& header) {
  if (reply.empty()) {
    header.code = transfer_result != 0 ? transfer_result : (http_status >= 400 ? 22 /* CURLE_HTTP_RETURNED_ERROR */ : 0);
    header.type = "CURL";
    header.description = "CURL_ERROR";
    return;
  }
  header.code = 0;
  Json::Value root;
  if (!parse_reply_json(reply, root)) {
    header.code = -1;
    header.type = "Json";
    header.description = "JsonParseFailed";
    return;
  }
  if (root.isNull() || ((root.isArray() || root.isObject()) && root.empty())) {
    header.code = 1002;
    header.type = "Json";
    header.description = "JsonParseEmpty";
    return;
  }
  if (!root.isObject()) {
    header.code = -3;
    return;
  }
  const Json::Value& error = root["error"];
  if (error.isArray() && !error.empty()) {
    header.code = -3;
    return;
  }
  if (!error.isObject() || error.empty()) return;
  int code = 0;
  std::string type, description;
  if (!read_int(error["code"], code) || !read_text(error["type"], type) || !read_text(error["description"], description)) {
    header.code = -3;
    return;
  }
  header.code = code;
  header.type = type;
  header.description = description;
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
