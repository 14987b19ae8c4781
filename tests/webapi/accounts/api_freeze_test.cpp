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
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_playlists_by_me*, OpenApiCallback,
                                                        const std::string&, const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_playlists_by_me)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_playlists_show*, OpenApiCallback,
                                                        const bool&)>(&PalvoOpenApi::openapi_playlists_show)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_playlists_videos*, OpenApiCallback,
                                                        const std::string&, const std::string&, const bool&,
                                                        const bool&)>(&PalvoOpenApi::openapi_playlists_videos)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&,
                                                        oa_playlists_create*, OpenApiCallback, const std::string&,
                                                        const std::string&)>(&PalvoOpenApi::openapi_playlists_create)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_playlists_update_param&, oa_playlists_update*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_playlists_update)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&,
                                                        oa_playlists_video_add*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_playlists_video_add)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&,
                                                        oa_playlists_video_del*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_playlists_video_del)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_playlists_destroy*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_playlists_destroy)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_playlists_favorite_create*, OpenApiCallback,
                                              const std::string&)>(&PalvoOpenApi::openapi_playlists_favorite_create)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_subscribe_get*, OpenApiCallback, const std::string&,
                                       const std::string&)>(&PalvoOpenApi::openapi_users_subscribe_get)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_users_subscribe_create*,
                                              OpenApiCallback)>(&PalvoOpenApi::openapi_users_subscribe_create)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_users_subscribe_cancel*,
                                              OpenApiCallback)>(&PalvoOpenApi::openapi_users_subscribe_cancel)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&,
                                                        oa_users_subscribe_state*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_users_subscribe_state)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(oa_captcha_get*, OpenApiCallback)>(&PalvoOpenApi::openapi_captcha_get)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_comments_create_param&, oa_comments_create*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_comments_create)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_comments_by_video*, OpenApiCallback, const std::string&,
                                       const std::string&)>(&PalvoOpenApi::openapi_comments_hot_by_video)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_comments_by_video*, OpenApiCallback, const std::string&,
                                       const std::string&)>(&PalvoOpenApi::openapi_comments_by_video)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_interact_domain_validate*, OpenApiCallback)>(
        &PalvoOpenApi::openapi_interact_domain_validate)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_interact_giftinfo_get*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_interact_giftinfo_get)));
// ---- end of PlaylistOperations ----

}  // namespace
}  // namespace qx::utils
