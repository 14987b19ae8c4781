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
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_myinfo*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_users_myinfo)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_users_show*, OpenApiCallback, const std::string&,
                                                        const std::string&)>(&PalvoOpenApi::openapi_users_show)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_shorturl*, OpenApiCallback,
                                                        const std::string&)>(&PalvoOpenApi::openapi_users_shorturl)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_user_level_info*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_user_level_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_users_playlog_get_param&, oa_users_playlog_get*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_users_playlog_get)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_playlog_delete*, OpenApiCallback,
                                                        const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_users_playlog_delete)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_playlog_push*, OpenApiCallback, const std::string&,
                                       const std::string&)>(&PalvoOpenApi::openapi_users_playlog_push)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_friendship_notice_4*, OpenApiCallback,
                                       const std::string&, const std::string&, const std::string&, const std::string&)>(
        &PalvoOpenApi::openapi_users_friendship_notice_4)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_friendship_notice_5*, OpenApiCallback,
                                       const std::string&, const std::string&, const std::string&, const std::string&)>(
        &PalvoOpenApi::openapi_users_friendship_notice_5)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_friendship_create*,
                                                        OpenApiCallback, const std::string&, const std::string&, int)>(
    &PalvoOpenApi::openapi_users_friendship_create)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_users_friendship_destroy*,
                                                        OpenApiCallback, const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_users_friendship_destroy)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_videos_show*, OpenApiCallback, const std::string&,
                                              const bool&)>(&PalvoOpenApi::openapi_videos_show)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, oa_videos_show_batch*, OpenApiCallback, const std::string&)>(
        &PalvoOpenApi::openapi_videos_show_batch)));
static_assert(frozen(static_cast<bool (*)(const Json::Value&, oa_videos_show*)>(&PalvoOpenApi::parse_video_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_videos_by_me*, const std::string&,
                                                        OpenApiCallback, const std::string&, const std::string&, int,
                                                        int)>(&PalvoOpenApi::openapi_videos_by_me)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_videos_favorite_by_me*, OpenApiCallback,
                                                        const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_videos_favorite_by_me)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&,
                                              oa_videos_by_category*, OpenApiCallback, const std::string&,
                                              const std::string&)>(&PalvoOpenApi::openapi_videos_by_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_videos_by_category_param&, oa_videos_by_category*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_videos_by_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_videos_by_user*, OpenApiCallback, const std::string&,
                                                        const std::string&, const std::string&, const std::string&, int,
                                                        int)>(&PalvoOpenApi::openapi_videos_by_user)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_videos_dvd_param&, oa_videos_dvd*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_videos_dvd)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_videos_destroy*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_videos_destroy)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_videos_update_param&, oa_videos_update*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_videos_update)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_videos_favorite_destroy*,
                                              OpenApiCallback)>(&PalvoOpenApi::openapi_videos_favorite_destroy)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_videos_favorite_create*,
                                              OpenApiCallback, const std::string&)>(
        &PalvoOpenApi::openapi_videos_favorite_create)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_uploads_info_tags*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_uploads_info_tags)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_edcation_paid_video*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_edcation_paid_video)));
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
