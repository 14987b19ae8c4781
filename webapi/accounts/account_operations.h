#pragma once
// Operations on the user's account, profile, play log and friendships, and on videos (lookup,
// lists, changes, upload information). A part of qx::utils::PalvoOpenApi.

#include <string>

#include "webapi/accounts/account_records.h"
#include "webapi/accounts/video_list_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class AccountOperations : public virtual OpenApiClient {
 public:
  // A user's profile, by id or name (each sent only when not empty).
  void openapi_users_show(oa_users_show* result, OpenApiCallback callback, const std::string& user_id,
                          const std::string& user_name);

  // A user's videos (user_id and user_name each sent only when not empty).
  void openapi_videos_by_user(oa_videos_by_user* result, OpenApiCallback callback, const std::string& user_id,
                              const std::string& user_name, const std::string& orderby, const std::string& state,
                              int page, int count);
};

}  // namespace qx::utils
