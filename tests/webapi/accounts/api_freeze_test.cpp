// Compile-only: every operation of this folder exists as a member of PalvoOpenApi with exactly
// the type its callers rely on (a static_cast picks one overload and takes no other type). One
// line per operation, in the section of its group.

#include <string>

#include "webapi/openapi.h"

namespace qx::utils {
namespace {

template <class Member>
constexpr bool frozen(Member member) {
  return member != nullptr;
}

// ---- Accounts, profile, play log, friendships and videos (AccountOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_users_show*, OpenApiCallback, const std::string&,
                                                         const std::string&)>(&PalvoOpenApi::openapi_users_show)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_videos_by_user*, OpenApiCallback, const std::string&,
                                                         const std::string&, const std::string&, const std::string&,
                                                         int, int)>(&PalvoOpenApi::openapi_videos_by_user)));
// ---- end of AccountOperations ----

// ---- Playlists, show subscriptions, comments, captcha and interaction (PlaylistOperations) ----
// ---- end of PlaylistOperations ----

}  // namespace
}  // namespace qx::utils
