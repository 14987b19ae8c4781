#include <utility>

#include "framework/text/text_convert.h"
#include "webapi/catalog/catalog_operations.h"
#include "webapi/core/record_binder.h"

bool is_normal_show_with_episodes(const Json::Value& show) {
  using namespace qx::utils;
  std::string state;
  read_text(member_of(show, "state"), state);
  if (state != "normal") return false;
  int count = 0;
  read_atoi(member_of(show, "episode_total"), count);
  if (count < 1) return false;
  read_atoi(member_of(show, "episode_collected"), count);
  return count >= 1;
}

namespace qx::utils {
namespace {

constexpr OperationSpec kPerformerShows{HttpMethod::get, kRelayHost, "/show.show", false};
constexpr OperationSpec kPerformersInfo{HttpMethod::get, kRelayHost, "/person.person", false};
constexpr OperationSpec kPlayService{HttpMethod::get, kRelayHost, "/get-playservice", false, ReadFailure::drop_cached,
                                     Tries::fixed_3_5};

// The relay host's query: "q" (a literal and escaped values), an empty "fc", the wanted fields,
// the page, and the order; the rest is fixed per result kind.
RequestParams relay_query(const std::string& q, const char* wanted_fields, int page_length, const char* order,
                          const char* result_kind) {
  RequestParams params;
  params.add_encoded("q", q).add_encoded("fc", "").add_encoded("fd", url_encode(wanted_fields, false));
  params.add("pn", 1).add("pl", page_length).add_encoded("ob", order).add("ft", "json").add("rt", result_kind);
  params.add("cl", "show_list").add("h", 3);
  return params;
}

}  // namespace

void CatalogOperations::openapi_performer_relative_shows(const std::string& performer_id,
                                                         oa_performer_relative_shows* result,
                                                         OpenApiCallback callback) {
  run_operation(kPerformerShows,
                relay_query("person:" + url_encode(performer_id, false),
                            "showname show_thumburl show_vthumburl showtotal_vv hasvideotype state showcategory "
                            "releasedate episode_total episode_collected",
                            6, "releasedate:desc", "show"),
                result, callback);
}

void CatalogOperations::openapi_performers_info(std::vector<std::string> performer_ids, oa_performers_info* result,
                                                OpenApiCallback callback) {
  if (performer_ids.empty()) return;
  std::string joined = performer_ids.front();
  for (size_t i = 1; i < performer_ids.size(); ++i) joined += "," + performer_ids[i];
  run_operation(kPerformersInfo,
                relay_query("personid:" + url_encode(joined, false), "hasthumb thumburl personname",
                            static_cast<int>(performer_ids.size()), "episode_showcount:desc", "person"),
                result, callback);
}

void CatalogOperations::openapi_get_playservice(OpenApiCallback callback) {
  // Nobody sees this header: a request that failed, or a reply that cannot be read, calls nothing.
  oa_result_header header;
  std::string address;
  perform_operation(kPlayService, RequestParams(), header, [&address](const Json::Value& root) {
    std::string code;
    read_text(member_of(root, "code"), code);
    if (code == "200") read_text(member_of(root, "addr"), address);
  });
  if (header.code == 0) complete(callback, boost::any(std::move(address)));
}

}  // namespace qx::utils
