// Compile-only: every operation of this folder exists as a member of PalvoOpenApi with exactly
// the type its callers rely on (a static_cast picks one overload and takes no other type). One
// line per operation, in the section of its group.

#include <string>
#include <vector>

#include "webapi/openapi.h"

namespace qx::utils {
namespace {

template <class Member>
constexpr bool frozen(Member member) {
  return member != nullptr;
}

// ---- Recommendation lists, shows, searches, relay searches and topics (CatalogOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_show_recommend_topic_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_list_topics)));
using Text = const std::string&;
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, Text, Text, oa_personal_packed_list*, OpenApiCallback,
                                                         Text, Text)>(&PalvoOpenApi::openapi_personal_packed_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, Text, Text, oa_personal_packed_list*, OpenApiCallback,
                                                         Text, Text)>(&PalvoOpenApi::openapi_find_packed_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, Text, Text, Text, Text, Text, oa_pmovie_packed_list*,
                                                         OpenApiCallback, Text)>(&PalvoOpenApi::openapi_pmovie_packed_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_video_packed_list_param&, oa_video_packed_list*,
                                                         OpenApiCallback)>(&PalvoOpenApi::openapi_video_packed_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_video_packed_list_param&, oa_video_packed_list*,
                                                         OpenApiCallback)>(&PalvoOpenApi::openapi_show_packed_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_schemas_decode*, Text)>(
    &PalvoOpenApi::openapi_schemas_decode)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, Text, oa_shows_show*, OpenApiCallback, const bool&)>(
    &PalvoOpenApi::openapi_shows_show)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_shows_videos_param&, oa_shows_videos*,
                                                         OpenApiCallback, const bool&)>(&PalvoOpenApi::openapi_shows_videos)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, Text, oa_shows_by_category*, OpenApiCallback, Text, Text,
                                                         Text)>(&PalvoOpenApi::openapi_shows_by_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const oa_shows_by_category_param&, oa_shows_by_category*,
                                                         OpenApiCallback, const bool&)>(
    &PalvoOpenApi::openapi_shows_by_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_searches_keyword_complete*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_searches_keyword_complete)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_schemas_video_category*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_schemas_video_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_schemas_sensitive_match*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_schemas_sensitive_match)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_searches_show_address_unite*, OpenApiCallback, Text,
                                                         Text)>(&PalvoOpenApi::openapi_searches_show_address_unite)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_searches_direct*, OpenApiCallback, Text)>(
    &PalvoOpenApi::openapi_searches_direct)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_schemas_playlist_category*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_schemas_playlist_category)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_performer_relative_shows*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_performer_relative_shows)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::vector<std::string>, oa_performers_info*,
                                                         OpenApiCallback)>(&PalvoOpenApi::openapi_performers_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(OpenApiCallback)>(&PalvoOpenApi::openapi_get_playservice)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_show_recommend_topic_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_recommend_topic_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(Text, oa_show_search_topic_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_show_search_topic_list)));
// ---- end of CatalogOperations ----

// ---- Channel filters and data feeds (ChannelFeedOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(int, oa_channel_filter_info_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_channel_filter_info_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(int, int, int, oa_channel_hotinfo_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_channel_hotinfo_list)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const oa_headline_list_param&, oa_headline_list*, OpenApiCallback)>(
        &PalvoOpenApi::openapi_headline_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, uploaded_qulity_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_uploaded_qulity_list)));
// ---- end of ChannelFeedOperations ----

}  // namespace
}  // namespace qx::utils
