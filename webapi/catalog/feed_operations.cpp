#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "webapi/catalog/channel_feed_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kChannelHotInfo{HttpMethod::get, kIndexHost, "/dataapi/getData", false, ReadFailure::ignore};
constexpr OperationSpec kHeadlineList{HttpMethod::get, kRecommendFeedHost, "/feed/packed/list.json", false,
                                      ReadFailure::ignore};
constexpr OperationSpec kUploadedQulityList{HttpMethod::get, kWebApiHost, "/v2/p/vvcounter/batchvv.json"};

// Channels whose hot items come from the larger index.
constexpr int kLargeIndexChannels[] = {84, 85, 87, 91, 96, 97, 100};

std::string local_date(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::string();
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &local));
}

}  // namespace

void ChannelFeedOperations::openapi_channel_hotinfo_list(int channel_id, int start_index, int end_index,
                                                         oa_channel_hotinfo_list* result, OpenApiCallback callback) {
  const bool large = std::find(std::begin(kLargeIndexChannels), std::end(kLargeIndexChannels), channel_id) !=
                     std::end(kLargeIndexChannels);
  RequestParams params;
  params.add("num", large ? "700009" : "700008")
      .add("orderPro", "vv")
      .add("startindex", start_index)
      .add("endindex", end_index)
      .add("channelId", channel_id)
      .add("time", local_date(now()));
  run_operation(kChannelHotInfo, params, result, callback, {},
                [channel_id](const Json::Value& root, oa_channel_hotinfo_list& record) {
                  read_int(member_of(root, "code"), record.reply_code);
                  std::vector<oa_channel_hotinfo> items;
                  const Json::Value& data = member_of(member_of(root, "result"), "data");
                  if (admits(data, When::nonempty_array)) {
                    for (const Json::Value& element : data) {
                      oa_channel_hotinfo item;
                      read_record(element, item);
                      items.push_back(std::move(item));
                    }
                  }
                  // Only a list read whole replaces the channel's entry.
                  record.channels[channel_id] = std::move(items);
                });
}

void ChannelFeedOperations::openapi_headline_list(const oa_headline_list_param& param, oa_headline_list* result,
                                                  OpenApiCallback callback) {
  RequestParams params;
  params.add("guid", device_id())
      .add_if_not_empty("uid", param.uid)
      .add("apptype", "2")
      .add("pg", "34")
      .add("module", "10")
      .add("picSize", param.picSize)
      .add_if_not_empty("callback", param.callback)
      .add("feedtype", param.feedtype)
      .add("max_offset", param.max_offset)
      .add("min_offset", param.min_offset)
      .add_if_not_empty("appVer", param.appVer)
      .add_if_not_empty("network", param.network);
  run_operation(kHeadlineList, params, result, callback);
}

void ChannelFeedOperations::openapi_uploaded_qulity_list(std::string vids, uploaded_qulity_list* result,
                                                         OpenApiCallback callback) {
  RequestParams params;
  params.add_encoded("vids", "[" + RequestParams::encode(vids));
  run_operation(kUploadedQulityList, params, result, callback, {},
                [](const Json::Value& root, uploaded_qulity_list& record) {
                  record.result.clear();
                  read_record(root, record);
                });
}

}  // namespace qx::utils
