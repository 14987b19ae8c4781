#pragma once
// Secrets and identifiers shared with the maker's services: deployment settings of the services
// file, with no built-in value. An operation that needs one which is not set sends nothing and
// reports a local failure; no value is ever logged or traced.

#include <string>

#include "net/result_header.h"

namespace qx::utils {

inline constexpr char kClientSecret[] = "webapi_client_secret";
inline constexpr char kTopicPubKey[] = "topic_pub_key";
inline constexpr char kTopicSignKey[] = "topic_sign_key";
inline constexpr char kVipPubKey[] = "vip_pub_key";
inline constexpr char kVipSignKey[] = "vip_sign_key";
inline constexpr char kActivityTicketSalt[] = "activity_ticket_salt";
inline constexpr char kVipPurchasePartner[] = "vip_purchase_partner";
inline constexpr char kVipPurchaseSecret[] = "vip_purchase_secret";
inline constexpr char kSubscriptionSignKey[] = "subscription_sign_key";
inline constexpr char kDanmuSignKey[] = "danmu_sign_key";

// The settings one request cannot go without:
//
//   RequiredSettings settings;
//   const std::string key = settings(kTopicSignKey);
//   if (settings.missing(result->header)) return complete(callback, *result);
class RequiredSettings {
 public:
  // The value of the setting; an absent or empty one is noted.
  std::string operator()(const char* key);
  // When one was absent: -2, "Config", "MissingSetting" into `header`, and true.
  bool missing(oa_result_header& header) const;

 private:
  bool missing_ = false;
};

}  // namespace qx::utils
