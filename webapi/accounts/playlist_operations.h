#pragma once
// Operations on playlists, show subscriptions, comments, the captcha and interaction. A part of
// qx::utils::PalvoOpenApi.

#include <string>

#include "webapi/accounts/playlist_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class PlaylistOperations : public virtual OpenApiClient {
 public:
  // ---- Playlists. The changes (create, update, video add and delete, destroy) are GETs. ----

  void openapi_playlists_by_me(const std::string& access_token, oa_playlists_by_me* result, OpenApiCallback callback,
                               const std::string& orderby, const std::string& page, const std::string& count);
  // `use_cache` lets the response cache answer with a reply of today.
  void openapi_playlists_show(const std::string& playlist_id, oa_playlists_show* result, OpenApiCallback callback,
                              const bool& use_cache);
  // A page of exactly "-1" sends no page; `cache` is only the query's "cache" value ("1" or "0"),
  // `use_cache` alone lets the response cache answer.
  void openapi_playlists_videos(const std::string& playlist_id, oa_playlists_videos* result, OpenApiCallback callback,
                                const std::string& page, const std::string& count, const bool& use_cache,
                                const bool& cache);
  // `category` and `description` are each sent only when not empty.
  void openapi_playlists_create(const std::string& access_token, const std::string& title, const std::string& tags,
                                oa_playlists_create* result, OpenApiCallback callback, const std::string& category,
                                const std::string& description);
  // Sends the record's own client id.
  void openapi_playlists_update(const oa_playlists_update_param& param, oa_playlists_update* result,
                                OpenApiCallback callback);
  void openapi_playlists_video_add(const std::string& access_token, const std::string& playlist_id,
                                   const std::string& video_ids, oa_playlists_video_add* result,
                                   OpenApiCallback callback);
  void openapi_playlists_video_del(const std::string& access_token, const std::string& playlist_id,
                                   const std::string& video_ids, oa_playlists_video_del* result,
                                   OpenApiCallback callback);
  void openapi_playlists_destroy(const std::string& access_token, const std::string& playlist_id,
                                 oa_playlists_destroy* result, OpenApiCallback callback);
  // Another user's playlist as a favourite; `access_token` is sent only when not empty.
  void openapi_playlists_favorite_create(const std::string& playlist_id, oa_playlists_favorite_create* result,
                                         OpenApiCallback callback, const std::string& access_token);

  // ---- Show subscriptions ----

  // The record's `page` is the page asked for, set when the reply is read.
  void openapi_users_subscribe_get(const std::string& access_token, oa_users_subscribe_get* result,
                                   OpenApiCallback callback, const std::string& page, const std::string& count);
  // A subscription that exists already counts as made: code 0, the server's texts kept.
  void openapi_users_subscribe_create(const std::string& access_token, const std::string& show_id,
                                      oa_users_subscribe_create* result, OpenApiCallback callback);
  void openapi_users_subscribe_cancel(const std::string& access_token, const std::string& show_id,
                                      oa_users_subscribe_cancel* result, OpenApiCallback callback);
  void openapi_users_subscribe_state(const std::string& access_token, const std::string& type, const std::string& id,
                                     oa_users_subscribe_state* result, OpenApiCallback callback);

  // ---- Comments, captcha and interaction ----

  void openapi_captcha_get(oa_captcha_get* result, OpenApiCallback callback);
  // Sends the client's own id, never the record's; reply id and captcha only when not empty.
  void openapi_comments_create(const oa_comments_create_param& param, oa_comments_create* result,
                               OpenApiCallback callback);
  void openapi_comments_hot_by_video(const std::string& video_id, oa_comments_by_video* result,
                                     OpenApiCallback callback, const std::string& page, const std::string& count);
  void openapi_comments_by_video(const std::string& video_id, oa_comments_by_video* result, OpenApiCallback callback,
                                 const std::string& page, const std::string& count);
  void openapi_interact_domain_validate(const std::string& url, oa_interact_domain_validate* result,
                                        OpenApiCallback callback);
  void openapi_interact_giftinfo_get(oa_interact_giftinfo_get* result, OpenApiCallback callback);
};

}  // namespace qx::utils
