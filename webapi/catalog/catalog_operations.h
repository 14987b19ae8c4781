#pragma once
// Operations on recommendation lists, shows, searches and schemas, relay searches and topics. A
// part of qx::utils::PalvoOpenApi.

#include <string>
#include <vector>

#include "webapi/catalog/recommendation_records.h"
#include "webapi/catalog/search_records.h"
#include "webapi/catalog/show_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class CatalogOperations : public virtual OpenApiClient {
 public:
  // ---- Recommendation lists (the recommendation host; no client id) ----

  // The personal list, for this device (and the user, when uid is not empty).
  void openapi_personal_packed_list(const std::string& pg, const std::string& module, const std::string& pl,
                                    oa_personal_packed_list* result, OpenApiCallback callback, const std::string& uid,
                                    const std::string& picSize);
  // The find list: as the personal list, its entries with "recClickLogUrl".
  void openapi_find_packed_list(const std::string& pg, const std::string& module, const std::string& pl,
                                oa_personal_packed_list* result, OpenApiCallback callback, const std::string& uid,
                                const std::string& picSize);
  // The film list (uid sent only when not empty).
  void openapi_pmovie_packed_list(const std::string& apptype, const std::string& pl, const std::string& uid,
                                  const std::string& pg, const std::string& module, const std::string& pn,
                                  oa_pmovie_packed_list* result, OpenApiCallback callback,
                                  const std::string& picSize);
  // The list related to a video.
  void openapi_video_packed_list(const oa_video_packed_list_param& param, oa_video_packed_list* result,
                                 OpenApiCallback callback);
  // The list related to a show: a show id is decoded first (openapi_schemas_decode, type "show")
  // and the first decoded id sent in its place; when nothing was decoded, the id as given. Only
  // entries with a code id or a play link are kept.
  void openapi_show_packed_list(const oa_video_packed_list_param& param, oa_video_packed_list* result,
                                OpenApiCallback callback);
  // Decodes identifiers of the web-API host; the result is in `result` when the call returns.
  // Needs the setting "webapi_client_secret"; without it nothing is sent and the code is -2.
  void openapi_schemas_decode(const std::string& ids, oa_schemas_decode* result, const std::string& type);

  // ---- Shows (the web-API host) ----

  // One show (ext sent only when not empty).
  void openapi_shows_show(const std::string& show_id, const std::string& ext, oa_shows_show* result,
                          OpenApiCallback callback, const bool& use_cache);
  // The episode videos of a show, for the request record's client id.
  void openapi_shows_videos(const oa_shows_videos_param& param, oa_shows_videos* result, OpenApiCallback callback,
                            const bool& use_cache);
  // The shows of a category; every value is sent only when not empty. The reply's own error code,
  // when it carries one, ends in the header.
  void openapi_shows_by_category(const std::string& category, const std::string& orderby,
                                 oa_shows_by_category* result, OpenApiCallback callback, const std::string& page,
                                 const std::string& count, const std::string& area);
  void openapi_shows_by_category(const oa_shows_by_category_param& param, oa_shows_by_category* result,
                                 OpenApiCallback callback, const bool& use_cache);

  // ---- Searches and schemas (the web-API host) ----

  void openapi_searches_keyword_complete(const std::string& keyword, oa_searches_keyword_complete* result,
                                         OpenApiCallback callback);
  void openapi_schemas_video_category(oa_schemas_video_category* result, OpenApiCallback callback);
  void openapi_schemas_sensitive_match(const std::string& text, oa_schemas_sensitive_match* result,
                                       OpenApiCallback callback);
  // A programme's addresses (source_site and type sent only when not empty).
  void openapi_searches_show_address_unite(const std::string& programme_id, oa_searches_show_address_unite* result,
                                           OpenApiCallback callback, const std::string& source_site,
                                           const std::string& type);
  // The sites of a programme, from the first result (by name order) of the reply's first group.
  void openapi_searches_direct(const std::string& id, oa_searches_direct* result, OpenApiCallback callback,
                               const std::string& type);
  void openapi_schemas_playlist_category(oa_schemas_playlist_category* result, OpenApiCallback callback);

  // ---- Relay searches (the relay host; no client id) ----

  // A performer's normal shows that have episodes.
  void openapi_performer_relative_shows(const std::string& performer_id, oa_performer_relative_shows* result,
                                        OpenApiCallback callback);
  // Performers by id. An empty list does nothing at all: no request, no callback.
  void openapi_performers_info(std::vector<std::string> performer_ids, oa_performers_info* result,
                               OpenApiCallback callback);
  // The play service's address, handed to the callback as a std::string ("" unless the reply's
  // "code" is 200). A request that fails, or a reply that cannot be read, calls nothing.
  void openapi_get_playservice(OpenApiCallback callback);

  // ---- Topics (the topic host): a reply that does not fit is read as far as it fits, with no
  // code of its own ----

  void openapi_recommend_topic_list(oa_show_recommend_topic_list* result, OpenApiCallback callback);
  // Topics by name (sent also when empty).
  void openapi_show_search_topic_list(const std::string& name, oa_show_search_topic_list* result,
                                      OpenApiCallback callback);
  // The signed topic list of the topic host. Needs the settings "topic_pub_key" and
  // "topic_sign_key"; without them nothing is sent and the code is -2.
  void openapi_list_topics(oa_show_recommend_topic_list* result, OpenApiCallback callback);
};

}  // namespace qx::utils
