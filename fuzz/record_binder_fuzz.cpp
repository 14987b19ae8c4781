// Reading any reply into records by their field lists (texts, numbers, lists of texts and of
// records, guards, element filters): the only failure is ReplyShapeError or the JSON library's own
// exception, never a crash, a leak or undefined behaviour.
#include <cstdint>
#include <string>

#include "net/api_reply.h"
#include "webapi/accounts/account_records.h"
#include "webapi/accounts/video_list_records.h"
#include "webapi/accounts/video_records.h"
#include "webapi/catalog/feed_records.h"
#include "webapi/catalog/recommendation_records.h"
#include "webapi/catalog/search_records.h"
#include "webapi/catalog/show_records.h"
#include "webapi/core/record_binder.h"
#include "webapi/premium/member_records.h"
#include "webapi/premium/premium_records.h"
#include "webapi/premium/speed_up_records.h"
#include "webapi/premium/subscription_records.h"

namespace {

template <class Record, class Read>
void read_into(const Json::Value& root, Read read) {
  Record record;
  try {
    read(root, record);
  } catch (const qx::utils::ReplyShapeError&) {
  } catch (const Json::Exception&) {
  }
}

// A record by a field list of its operation (a record that two operations read differently).
template <class Record, class Fields>
void read_by(const Json::Value& root, const Fields& fields) {
  read_into<Record>(root, [&fields](const Json::Value& r, Record& x) { qx::utils::read_fields(r, x, fields); });
}

// Each record by its own field list.
template <class... Records>
void read_own(const Json::Value& root) {
  (read_into<Records>(root, [](const Json::Value& r, Records& x) { qx::utils::read_record(r, x); }), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qx::utils::ApiReply reply =
      qx::utils::classify_reply(std::string(reinterpret_cast<const char*>(data), size), 0, 200);
  if (reply.kind != qx::utils::ApiReply::Kind::document) return 0;
  using qx::utils::read_fields;
  using qx::utils::read_record;
  read_into<oa_users_show>(reply.root, [](const Json::Value& r, oa_users_show& x) { read_record(r, x); });
  read_into<oa_videos_by_user>(reply.root, [](const Json::Value& r, oa_videos_by_user& x) { read_record(r, x); });
  read_own<oa_users_myinfo, oa_user_level_info, oa_users_playlog_get, oa_users_playlog_delete, oa_users_playlog_push,
           oa_users_friendship_notice_4, oa_users_friendship_notice_5, oa_users_friendship_create, oa_videos_show,
           oa_videos_show_batch, oa_videos_favorite_by_me, oa_videos_by_category, oa_videos_dvd, oa_uploads_info_tags,
           oa_edcation_paid_video>(reply.root);
  read_own<oa_channel_hotinfo, oa_headline_list, uploaded_qulity_list>(reply.root);
  read_into<oa_show_recommend_topic_list>(reply.root, [](const Json::Value& r, oa_show_recommend_topic_list& x) {
    read_fields(r, x, list_topics_fields());
  });
  read_into<oa_user_benifit>(reply.root, [](const Json::Value& r, oa_user_benifit& x) { read_user_benefits(r, x); });
  read_into<oa_user_vipinfo>(reply.root, [](const Json::Value& r, oa_user_vipinfo& x) { read_user_vipinfo(r, x); });
  read_into<oa_client_config>(reply.root, [](const Json::Value& r, oa_client_config& x) { read_record(r, x); });
  read_into<oa_get_user_level>(reply.root, [](const Json::Value& r, oa_get_user_level& x) { read_record(r, x); });
  read_into<oa_subscribe_selfchannel_list>(
      reply.root, [](const Json::Value& r, oa_subscribe_selfchannel_list& x) { read_record(r, x); });
  read_into<oa_subscribe_relative_info>(reply.root,
                                        [](const Json::Value& r, oa_subscribe_relative_info& x) { read_record(r, x); });
  // Recommendation lists, shows, searches, relay searches and topics.
  read_by<oa_personal_packed_list>(reply.root, personal_packed_list_fields());
  read_by<oa_personal_packed_list>(reply.root, find_packed_list_fields());
  read_by<oa_video_packed_list>(reply.root, video_packed_list_fields());
  read_by<oa_video_packed_list>(reply.root, show_packed_list_fields());
  read_by<oa_show_recommend_topic_list>(reply.root, recommend_topic_list_fields());
  read_own<oa_pmovie_packed_list, oa_schemas_decode_item, oa_shows_show, oa_shows_videos, oa_shows_by_category,
           oa_searches_keyword_complete, oa_schemas_video_category, oa_schemas_playlist_category,
           oa_schemas_sensitive_match, oa_searches_show_address_unite_item1, oa_searches_direct,
           oa_performer_relative_shows, oa_performers_info, oa_show_search_topic_list>(reply.root);
  // Premium account, member services and speed-up.
  read_own<oa_premiums_account_myinfo, oa_premiums_account_mytickets, oa_premiums_consume_by_me,
           oa_premiums_ticket_consume, oa_pay_qrcode, oa_member_services, oa_member_service_icons,
           oa_get_speed_up_state, oa_get_operator_info, oa_do_speed_up>(reply.root);
  read_by<oa_get_operator_info>(reply.root, task_info_fields());
  return 0;
}
