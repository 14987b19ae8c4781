#pragma once
// Operations on the user's account, profile, play log and friendships, and on videos (lookup,
// lists, changes, upload information). A part of qx::utils::PalvoOpenApi.

#include <string>

#include "webapi/accounts/account_records.h"
#include "webapi/accounts/video_list_records.h"
#include "webapi/accounts/video_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class AccountOperations : public virtual OpenApiClient {
 public:
  // ---- Account, profile, level and play log ----

  // The signed-in user's account. The request is logged at info level with its values masked.
  void openapi_users_myinfo(const std::string& access_token, oa_users_myinfo* result, OpenApiCallback callback);

  // A user's profile, by id or name (each sent only when not empty).
  void openapi_users_show(oa_users_show* result, OpenApiCallback callback, const std::string& user_id,
                          const std::string& user_name);

  // A short link for `url` (user_id sent only when not empty).
  void openapi_users_shorturl(const std::string& url, oa_users_shorturl* result, OpenApiCallback callback,
                              const std::string& user_id);

  // A user's level on the level host (no client id). The host's own "errno" and "errmsg" become
  // the header's code and description; a reply that does not fit leaves its stored copy.
  void openapi_user_level_info(const std::string& uid, oa_user_level_info* result, OpenApiCallback callback);

  // The play log, with the request record's client id. `result->user_type` is the request's
  // whatever the outcome.
  void openapi_users_playlog_get(const oa_users_playlog_get_param& param, oa_users_playlog_get* result,
                                 OpenApiCallback callback);
  // Deleting from and pushing to the play log (data sent only when not empty).
  void openapi_users_playlog_delete(const std::string& user_id, oa_users_playlog_delete* result,
                                    OpenApiCallback callback, const std::string& user_type, const std::string& data);
  void openapi_users_playlog_push(const std::string& user_id, oa_users_playlog_push* result, OpenApiCallback callback,
                                  const std::string& user_type, const std::string& data);

  // ---- Friendships ----

  // The videos of the users one follows (type 4), or those users with their videos (type 5).
  // since_id, max_id and page are sent only when not empty, count always.
  void openapi_users_friendship_notice_4(const std::string& access_token, oa_users_friendship_notice_4* result,
                                         OpenApiCallback callback, const std::string& since_id,
                                         const std::string& max_id, const std::string& page, const std::string& count);
  void openapi_users_friendship_notice_5(const std::string& access_token, oa_users_friendship_notice_5* result,
                                         OpenApiCallback callback, const std::string& since_id,
                                         const std::string& max_id, const std::string& page, const std::string& count);
  // Following a user and ending it (user_id and user_name each sent only when not empty).
  // `result->tag` is `tag` whatever the outcome.
  void openapi_users_friendship_create(const std::string& access_token, oa_users_friendship_create* result,
                                       OpenApiCallback callback, const std::string& user_id,
                                       const std::string& user_name, int tag);
  void openapi_users_friendship_destroy(const std::string& access_token, oa_users_friendship_destroy* result,
                                        OpenApiCallback callback, const std::string& user_id,
                                        const std::string& user_name);

  // ---- Video lookup ----

  // One video (ext sent only when not empty); the response cache may answer when `use_cache`.
  // A reply that does not fit leaves its stored copy.
  void openapi_videos_show(const std::string& video_id, oa_videos_show* result, OpenApiCallback callback,
                           const std::string& ext, const bool& use_cache);
  // Several videos, `video_ids` as the caller joined them (ext sent only when not empty).
  void openapi_videos_show_batch(const std::string& video_ids, oa_videos_show_batch* result, OpenApiCallback callback,
                                 const std::string& ext);
  // Reads one video object into `out`; false, with out's code -3, when a value does not fit.
  static bool parse_video_info(const Json::Value& video, oa_videos_show* out);

  // ---- Video lists ----

  // The user's own videos (last_item sent only when not empty).
  void openapi_videos_by_me(const std::string& access_token, oa_videos_by_me* result, const std::string& last_item,
                            OpenApiCallback callback, const std::string& orderby, const std::string& state, int page,
                            int count);
  // The user's favourite videos.
  void openapi_videos_favorite_by_me(const std::string& access_token, oa_videos_favorite_by_me* result,
                                     OpenApiCallback callback, const std::string& page, const std::string& count);
  // The videos of a category, every parameter sent only when not empty.
  void openapi_videos_by_category(const std::string& category, const std::string& period, const std::string& orderby,
                                  oa_videos_by_category* result, OpenApiCallback callback, const std::string& page,
                                  const std::string& count);
  void openapi_videos_by_category(const oa_videos_by_category_param& param, oa_videos_by_category* result,
                                  OpenApiCallback callback);

  // A user's videos (user_id and user_name each sent only when not empty).
  void openapi_videos_by_user(oa_videos_by_user* result, OpenApiCallback callback, const std::string& user_id,
                              const std::string& user_name, const std::string& orderby, const std::string& state,
                              int page, int count);

  // The dvd video list, with the request record's client id.
  void openapi_videos_dvd(const oa_videos_dvd_param& param, oa_videos_dvd* result, OpenApiCallback callback);

  // ---- Video changes and upload information ----

  void openapi_videos_destroy(const std::string& access_token, const std::string& video_id, oa_videos_destroy* result,
                              OpenApiCallback callback);
  // With the request record's client id.
  void openapi_videos_update(const oa_videos_update_param& param, oa_videos_update* result, OpenApiCallback callback);
  void openapi_videos_favorite_destroy(const std::string& access_token, const std::string& video_id,
                                       oa_videos_favorite_destroy* result, OpenApiCallback callback);
  // playlist_id sent only when not empty.
  void openapi_videos_favorite_create(const std::string& access_token, const std::string& video_id,
                                      oa_videos_favorite_create* result, OpenApiCallback callback,
                                      const std::string& playlist_id);
  void openapi_uploads_info_tags(const std::string& access_token, oa_uploads_info_tags* result,
                                 OpenApiCallback callback);
  // Whether a video is a paid course, with the client id of client_id_marked (the client-type
  // marker written on every call).
  void openapi_edcation_paid_video(const std::string& video_id, oa_edcation_paid_video* result,
                                   OpenApiCallback callback);
};

}  // namespace qx::utils
