#include <cstdint>

#include "framework/common/log_manager.h"
#include "framework/text/safe_convert.h"
#include "framework/settings/service_settings.h"
#include "webapi/premium/subscription_host.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kSubscribeUpdates{HttpMethod::get, kSubscriptionHost, "/u/getZebSubFeed", false,
                                          ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kFansCount{HttpMethod::get, kSubscriptionHost, "/u/getFansCountByChannelId", false,
                                   ReadFailure::ignore, Tries::fixed_3_5};
constexpr OperationSpec kSelfChannelList{HttpMethod::get, kSubscriptionHost, "/getSubList/zeb", false,
                                         ReadFailure::code_404, Tries::fixed_3_5};

// Pages after the first are asked this long and in this order, whatever the first asked for.
constexpr char kFollowingPageLength[] = "50";
constexpr char kFollowingSort[] = "2";
constexpr int kDefaultPageCap = 1000;

// How many pages one call may ask for at most: the server's total alone must not decide it.
int subscription_page_cap() {
  const int cap = to_int_or_zero(service_setting("subscription_page_cap", std::to_string(kDefaultPageCap)));
  return cap > 0 ? cap : kDefaultPageCap;
}

// The page that follows `page` when `total` entries come `page_length` to a page; 0 for none.
int64_t next_page(int total, const std::string& page, const std::string& page_length) {
  const int64_t length = to_int_or_zero(page_length);
  if (total <= 0 || length <= 0) return 0;
  const int64_t pages = (total + length - 1) / length;
  const int64_t next = static_cast<int64_t>(to_int_or_zero(page)) + 1;
  return next <= pages ? next : 0;
}

}  // namespace

void MemberOperations::openapi_videos_by_subscribe_update(const std::string& token,
                                                          oa_videos_by_subscribe_update* result,
                                                          OpenApiCallback callback, const std::string& ld,
                                                          const std::string& pn, const std::string& pz) {
  run_signed(kSubscribeUpdates, token, RequestParams().add("ld", ld).add("pn", pn).add("pz", pz), result, callback);
}

void MemberOperations::openapi_get_user_fans_count(const std::string& token, oa_get_user_fans_count* result,
                                                   OpenApiCallback callback, const std::string& cid,
                                                   const std::string& user_type, const std::string& search_type) {
  // The query's order is not the arguments'.
  run_signed(kFansCount, token,
             RequestParams().add("cid", cid).add("search_type", search_type).add("user_type", user_type), result,
             callback);
}

void MemberOperations::openapi_subscribe_selfchannel_list(const std::string& token,
                                                          oa_subscribe_selfchannel_list* result,
                                                          OpenApiCallback callback, const std::string& page,
                                                          const std::string& page_length, const std::string& sort) {
  RequiredSettings settings;
  const std::string sign_key = settings(kSubscriptionSignKey);
  if (settings.missing(result->header)) return complete(callback, *result);
  using qx::common::Log_Manager;
  const RequestOptions options = RequestOptions().with_cookie(login_ticket_cookie(token));
  const int cap = subscription_page_cap();
  std::string this_page = page;
  std::string this_length = page_length;
  std::string this_sort = sort;
  for (int asked = 1;; ++asked) {
    RequestParams params;
    params.add("page", this_page).add("page_length", this_length).add("sort", this_sort);
    const std::string reply = perform_operation(
        kSelfChannelList, sign_subscription_query(params, sign_key), result->header,
        [result](const Json::Value& root) { read_record(root, *result); }, options);
    Log_Manager::instance()->log(Log_Manager::LM_INFO,
                                 "PalvoOpenApi::openapi_subscribe_selfchannel_list selfchannel access_result=%s\n",
                                 reply.c_str());
    // Whatever this page gave (a failure included), the record's total decides what follows.
    const int64_t next = next_page(result->total, this_page, this_length);
    if (next == 0 || asked >= cap) break;
    this_page = std::to_string(next);
    this_length = kFollowingPageLength;
    this_sort = kFollowingSort;
  }
  complete(callback, *result);
}

}  // namespace qx::utils
