#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/json_tree_reader.h"
#include "framework/text/safe_convert.h"
#include "framework/text/text_convert.h"
#include "net/api_reply.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/signing.h"
#include "webapi/premium/danmu_operations.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kDanmuProfile{HttpMethod::get, kDanmuHost, "/profile", false, ReadFailure::ignore};
constexpr OperationSpec kDanmuList{HttpMethod::get, kDanmuHost, "/list", false, ReadFailure::ignore};
constexpr OperationSpec kDanmuAdd{HttpMethod::post, kDanmuHost, "/add", false, ReadFailure::ignore};
constexpr OperationSpec kDanmuLike{HttpMethod::get, kDanmuSisterHost, "/pool/like", false, ReadFailure::ignore};

constexpr char kClientType[] = "4002";
// The list hands over at most this many comments.
constexpr size_t kMaxListed = 360;

danmu_item read_item(const JsonTreeReader& reader, const std::string& caller_tag) {
  danmu_item item;
  item.caller_tag = caller_tag;
  item.iid = reader.get_string("iid");
  item.uid = reader.get_string("uid");
  item.id = reader.get_string("id");
  item.content = reader.get_string("content");
  item.playat = to_int64_or_zero(reader.get_string("playat"));
  item.likes = to_int64_or_zero(reader.get_string("likes"));
  item.mat = to_int64_or_zero(reader.get_string("mat"));
  // "propertis" is a JSON text of its own.
  JsonTreeReader properties;
  if (properties.parse(reader.get_string("propertis"))) {
    item.color = properties.get_int64("color");
    item.pos = properties.get_int64("pos");
    item.size = properties.get_int64("size");
    item.alpha = properties.get_int64("alpha");
  }
  return item;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

void DanmuOperations::openapi_danmu_profile(std::string iid, std::string aid, std::string ouid, std::string uid,
                                            std::string cid, int context,
                                            std::function<void(danmu_profile*)> callback) {
  if (!callback) throw std::bad_function_call();
  if (ouid.empty() || iid.empty()) return callback(nullptr);
  RequestParams params;
  params.add("iid", iid).add("ouid", ouid).add("cid", cid).add("uid", uid).add("aid", aid).add("ct", kClientType);
  const ApiReply reply = request(kDanmuProfile, params);
  JsonTreeReader reader;
  if (!reader.parse(reply.text)) return complete(callback, nullptr);
  danmu_profile profile;
  profile.danmu_enable = reader.get_bool("danmu_enable");
  profile.danmu_hidden = reader.get_bool("danmu_hidden");
  profile.user_shut_up = reader.get_bool("user_shut_up");
  profile.context = context;
  complete(callback, &profile);
}

void DanmuOperations::openapi_danmu_list(std::string caller_tag, std::string iid, int64_t mat,
                                         std::function<void(std::vector<danmu_item>*)> callback) {
  if (!callback) return;
  RequestParams params;
  params.add("iid", iid).add("mat", mat).add("mcount", "1").add("ct", kClientType).add("count", "200");
  const ApiReply reply = request(kDanmuList, params);
  JsonTreeReader reader;
  if (!reader.parse(reply.text) || !reader.descend({"result"})) return complete(callback, nullptr);
  // One comment per moment, the first in the reply; a map keeps them in ascending order.
  std::map<int64_t, danmu_item> by_moment;
  do {
    danmu_item item = read_item(reader, caller_tag);
    const int64_t moment = item.playat;
    by_moment.emplace(moment, std::move(item));
  } while (reader.next());
  std::vector<danmu_item> items;
  items.reserve(std::min(by_moment.size(), kMaxListed));
  for (auto& entry : by_moment) {
    if (items.size() == kMaxListed) break;
    items.push_back(std::move(entry.second));
  }
  complete(callback, &items);
}

void DanmuOperations::openapi_danmu_add(std::string iid, std::string uid, int64_t playat, std::string propertis,
                                        std::wstring content, std::string token,
                                        std::function<void(const char*)> callback) {
  oa_result_header header;
  RequiredSettings settings;
  const std::string sign_key = settings(kDanmuSignKey);
  if (settings.missing(header)) return complete(callback, nullptr);
  // Seconds since 1970 in full: the same text is signed and sent.
  const std::string time =
      to_string_or_empty<long long>(std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count());
  const std::string text = wstring_to_utf8(content);
  const std::string sign = lower_case(md5_hex(sign_key + time + uid + iid + text));
  RequestParams params;
  params.add_encoded("ver", "1")
      .add("iid", iid)
      .add("uid", uid)
      .add("playat", playat)
      .add_if_not_empty("propertis", propertis)
      .add_encoded("content", url_encode(text, false))
      .add_encoded("type", "1")
      .add_encoded("lid", "0")
      .add_encoded("sign", sign)
      .add_encoded("ct", kClientType)
      .add_encoded("time", time);
  const ApiReply reply = request(kDanmuAdd, params, RequestOptions().with_cookie("pvtk=" + url_encode(token, false)));
  JsonTreeReader reader;
  if (!reader.parse(reply.text)) return complete(callback, nullptr);
  complete(callback, reader.get_int("code") == 1 ? "success" : "faild");
}

void DanmuOperations::openapi_danmu_like(std::string dmId) {
  RequestParams params;
  params.add("dmId", dmId);
  // Nothing of the reply is reported.
  request(kDanmuLike, params);
}

}  // namespace qx::utils
