#include "webapi/accounts/playlist_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kPlaylistsByMe{HttpMethod::get, kWebApiHost, "/v2/playlists/by_me.json"};
constexpr OperationSpec kPlaylistsShow{HttpMethod::get, kWebApiHost, "/v2/playlists/show.json"};
constexpr OperationSpec kPlaylistsVideos{HttpMethod::get, kWebApiHost, "/v2/playlists/videos.json"};
constexpr OperationSpec kPlaylistsCreate{HttpMethod::get, kWebApiHost, "/v2/playlists/create.json"};
// The request record's client id goes first, in place of the client's own.
constexpr OperationSpec kPlaylistsUpdate{HttpMethod::get, kWebApiHost, "/v2/playlists/update.json", false};
constexpr OperationSpec kPlaylistsVideoAdd{HttpMethod::get, kWebApiHost, "/v2/playlists/video/add.json"};
constexpr OperationSpec kPlaylistsVideoDel{HttpMethod::get, kWebApiHost, "/v2/playlists/video/del.json"};
constexpr OperationSpec kPlaylistsDestroy{HttpMethod::get, kWebApiHost, "/v2/playlists/destroy.json"};
constexpr OperationSpec kPlaylistsFavoriteCreate{HttpMethod::post, kWebApiHost, "/v2/playlists/favorite/create.json"};

RequestParams playlist_change(const std::string& access_token, const std::string& playlist_id) {
  return RequestParams().add("access_token", access_token).add("playlist_id", playlist_id);
}

}  // namespace

void PlaylistOperations::openapi_playlists_by_me(const std::string& access_token, oa_playlists_by_me* result,
                                                 OpenApiCallback callback, const std::string& orderby,
                                                 const std::string& page, const std::string& count) {
  run_operation(
      kPlaylistsByMe,
      RequestParams().add("access_token", access_token).add("orderby", orderby).add("page", page).add("count", count),
      result, callback);
}

void PlaylistOperations::openapi_playlists_show(const std::string& playlist_id, oa_playlists_show* result,
                                                OpenApiCallback callback, const bool& use_cache) {
  run_operation(kPlaylistsShow, RequestParams().add("playlist_id", playlist_id), result, callback,
                RequestOptions().cached(use_cache));
}

void PlaylistOperations::openapi_playlists_videos(const std::string& playlist_id, oa_playlists_videos* result,
                                                  OpenApiCallback callback, const std::string& page,
                                                  const std::string& count, const bool& use_cache, const bool& cache) {
  RequestParams params;
  params.add("playlist_id", playlist_id).add_if(page != "-1", "page", page).add("count", count);
  params.add("cache", cache ? "1" : "0");
  run_operation(kPlaylistsVideos, params, result, callback, RequestOptions().cached(use_cache));
}

void PlaylistOperations::openapi_playlists_create(const std::string& access_token, const std::string& title,
                                                  const std::string& tags, oa_playlists_create* result,
                                                  OpenApiCallback callback, const std::string& category,
                                                  const std::string& description) {
  run_operation(kPlaylistsCreate,
                RequestParams()
                    .add("access_token", access_token)
                    .add("title", title)
                    .add("tags", tags)
                    .add_if_not_empty("category", category)
                    .add_if_not_empty("description", description),
                result, callback);
}

void PlaylistOperations::openapi_playlists_update(const oa_playlists_update_param& param, oa_playlists_update* result,
                                                  OpenApiCallback callback) {
  run_operation(kPlaylistsUpdate,
                RequestParams()
                    .add("client_id", param.client_id)
                    .add("access_token", param.access_token)
                    .add("playlist_id", param.playlist_id)
                    .add("title", param.title)
                    .add("tags", param.tags)
                    .add("description", param.description)
                    .add_if_not_empty("category", param.category),
                result, callback);
}

void PlaylistOperations::openapi_playlists_video_add(const std::string& access_token, const std::string& playlist_id,
                                                     const std::string& video_ids, oa_playlists_video_add* result,
                                                     OpenApiCallback callback) {
  run_operation(kPlaylistsVideoAdd, playlist_change(access_token, playlist_id).add("video_ids", video_ids), result,
                callback);
}

void PlaylistOperations::openapi_playlists_video_del(const std::string& access_token, const std::string& playlist_id,
                                                     const std::string& video_ids, oa_playlists_video_del* result,
                                                     OpenApiCallback callback) {
  run_operation(kPlaylistsVideoDel, playlist_change(access_token, playlist_id).add("video_ids", video_ids), result,
                callback);
}

void PlaylistOperations::openapi_playlists_destroy(const std::string& access_token, const std::string& playlist_id,
                                                   oa_playlists_destroy* result, OpenApiCallback callback) {
  run_operation(kPlaylistsDestroy, playlist_change(access_token, playlist_id), result, callback);
}

void PlaylistOperations::openapi_playlists_favorite_create(const std::string& playlist_id,
                                                           oa_playlists_favorite_create* result,
                                                           OpenApiCallback callback, const std::string& access_token) {
  run_operation(kPlaylistsFavoriteCreate,
                RequestParams().add_if_not_empty("access_token", access_token).add("playlist_id", playlist_id), result,
                callback);
}

}  // namespace qx::utils
