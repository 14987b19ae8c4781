#pragma once
// The maker's services, by role. A role fixes the scheme; its host name (with an optional
// ":port") is a deployment setting of the services file, defaulting to a reserved name.

#include <string>

namespace qx::utils {

struct HostRole {
  const char* setting_key;
  const char* scheme;
  const char* default_host;
};

inline constexpr HostRole kWebApiHost{"webapi_host", "https", "openapi.palvo.example"};
inline constexpr HostRole kRecommendHost{"recommend_host", "http", "recommend.palvo.example"};
inline constexpr HostRole kRecommendFeedHost{"recommend_feed_host", "http", "recommend-feed.palvo.example"};
inline constexpr HostRole kPassportHost{"passport_host", "http", "passport.palvo.example"};
inline constexpr HostRole kPremiumApiHost{"premium_api_host", "https", "premium-api.palvo.example"};
inline constexpr HostRole kRelayHost{"relay_host", "http", "relay.palvo.example"};
// The same relay host over HTTPS, for the one request that carries a purchase.
inline constexpr HostRole kRelayHostTls{"relay_host", "https", "relay.palvo.example"};
inline constexpr HostRole kLevelHost{"level_host", "http", "level.palvo.example"};
inline constexpr HostRole kVipHost{"vip_host", "http", "vip.palvo.example"};
inline constexpr HostRole kActivityHost{"activity_host", "http", "activity.palvo.example"};
inline constexpr HostRole kClientConfigHost{"client_config_host", "http", "client-config.palvo.example"};
inline constexpr HostRole kTopicHost{"topic_host", "http", "topic.palvo.example"};
inline constexpr HostRole kSubscriptionHost{"subscription_host", "http", "subscription.palvo.example"};
inline constexpr HostRole kIndexHost{"index_host", "http", "index.palvo.example"};
inline constexpr HostRole kDanmuHost{"danmu_host", "http", "danmu.palvo.example"};
inline constexpr HostRole kDanmuSisterHost{"danmu_sister_host", "http", "danmu-sister.palvo.example"};

// "<scheme>://<host>" of the role. A setting that is more than "host[:port]" (a path, a query,
// a user) is refused with a trace, and the default host is used.
std::string host_base_url(const HostRole& role);

// The domain that site cookies name (setting "cookie_domain", default ".palvo.example").
std::string cookie_domain();

}  // namespace qx::utils
