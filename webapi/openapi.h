#pragma once
// qx::utils::PalvoOpenApi: the web-API client, every operation a member. It is made of the core
// (webapi/core/openapi_client.h: settings, identity, the operation runner) and one operations
// class per group of operations, each declared in its own header beside its records.
//
//   qx::utils::PalvoOpenApi api;   // 3 passes, 5 s; or PalvoOpenApi(retries, timeout)
//   oa_users_show user;
//   api.openapi_users_show(&user, nullptr, "", "someone");
//   if (user.header.code == 0) ...

#include "webapi/accounts/account_operations.h"
#include "webapi/accounts/playlist_operations.h"
#include "webapi/catalog/catalog_operations.h"
#include "webapi/catalog/channel_feed_operations.h"
#include "webapi/core/feedback_operation.h"
#include "webapi/premium/danmu_operations.h"
#include "webapi/premium/member_operations.h"
#include "webapi/premium/premium_operations.h"

namespace qx::utils {

class PalvoOpenApi : public FeedbackOperation,
                     public AccountOperations,
                     public PlaylistOperations,
                     public CatalogOperations,
                     public ChannelFeedOperations,
                     public DanmuOperations,
                     public PremiumOperations,
                     public MemberOperations {
 public:
  PalvoOpenApi() = default;
  PalvoOpenApi(const int& retries, const int& timeout) : OpenApiClient(retries, timeout) {}
};

}  // namespace qx::utils
