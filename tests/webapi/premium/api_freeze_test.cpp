// Compile-only: every operation of this folder exists as a member of PalvoOpenApi with exactly
// the type its callers rely on (a static_cast picks one overload and takes no other type). One
// line per operation, in the section of its group.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webapi/openapi.h"

namespace qx::utils {
namespace {

template <class Member>
[[maybe_unused]] constexpr bool frozen(Member member) {
  return member != nullptr;
}

// ---- Bullet comments (DanmuOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, std::string, std::string, std::string, std::string,
                                                        int, std::function<void(danmu_profile*)>)>(
    &PalvoOpenApi::openapi_danmu_profile)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, std::string, int64_t,
                                                        std::function<void(std::vector<danmu_item>*)>)>(
    &PalvoOpenApi::openapi_danmu_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, std::string, int64_t, std::string, std::wstring,
                                                        std::string, std::function<void(const char*)>)>(
    &PalvoOpenApi::openapi_danmu_add)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string)>(&PalvoOpenApi::openapi_danmu_like)));
// ---- end of DanmuOperations ----

// ---- Premium account, tickets, member services, speed-up and rewards (PremiumOperations) ----
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_premiums_account_myinfo*, OpenApiCallback)>(
        &PalvoOpenApi::openapi_premiums_account_myinfo)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_premiums_account_mytickets*, int, OpenApiCallback,
                                              int, int, int)>(&PalvoOpenApi::openapi_premiums_account_mytickets)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_premiums_consume_by_me*, OpenApiCallback,
                                                        const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_premiums_consume_by_me)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const oa_premiums_ticket_consume_param&, oa_premiums_ticket_consume*,
                                              OpenApiCallback)>(&PalvoOpenApi::openapi_premiums_ticket_consume)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&, oa_pay_qrcode*,
                                       OpenApiCallback, const std::string&)>(&PalvoOpenApi::openapi_pay_qrcode)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_member_services*, OpenApiCallback,
                                       const std::string&, const std::string&, const std::string&, const std::string&)>(
        &PalvoOpenApi::openapi_member_services)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_member_service_icons*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_member_service_icons)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_get_speed_up_state*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_get_speed_up_state)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_get_operator_info*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_get_operator_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_get_operator_info*,
                                                        const oa_get_operator_info&, OpenApiCallback)>(
    &PalvoOpenApi::openapi_get_task_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_do_speed_up*,
                                                        const oa_get_operator_info&, OpenApiCallback)>(
    &PalvoOpenApi::openapi_do_speed_up)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, std::string, std::string, oa_newuser_result*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_new_install)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(std::string, std::string, std::string, oa_newuser_result*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_get_reward)));
// ---- end of PremiumOperations ----

// ---- Member, VIP and configuration reads, subscription host (MemberOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_user_benifit*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_user_benifit)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&, oa_user_vipinfo*,
                                       OpenApiCallback)>(&PalvoOpenApi::openapi_user_vipinfo)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_client_config*, OpenApiCallback, int)>(
    &PalvoOpenApi::openapi_client_config)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(oa_survey_config*, OpenApiCallback)>(&PalvoOpenApi::openapi_survey_config)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&, oa_takevip_result*,
                                       OpenApiCallback)>(&PalvoOpenApi::openapi_takevip_result)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_get_user_level*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_get_user_level)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_videos_by_subscribe_update*, OpenApiCallback,
                                              const std::string&, const std::string&, const std::string&)>(
        &PalvoOpenApi::openapi_videos_by_subscribe_update)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_get_user_fans_count*, OpenApiCallback,
                                                        const std::string&, const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_get_user_fans_count)));
static_assert(
    frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_subscribe_selfchannel_list*, OpenApiCallback,
                                              const std::string&, const std::string&, const std::string&)>(
        &PalvoOpenApi::openapi_subscribe_selfchannel_list)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, oa_subscribe_relative_info*,
                                                        OpenApiCallback, const std::string&, const std::string&)>(
    &PalvoOpenApi::openapi_subscribe_relative_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_consume_friend_info*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_consume_friend_info)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_asterisk_info*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_set_asterisk)));
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, oa_asterisk_info*,
                                                        OpenApiCallback)>(&PalvoOpenApi::openapi_abolish_asterisk)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&, oa_subscribe_info*,
                                       OpenApiCallback)>(&PalvoOpenApi::openapi_friendship_create)));
static_assert(frozen(
    static_cast<void (PalvoOpenApi::*)(const std::string&, const std::string&, const std::string&, oa_subscribe_info*,
                                       OpenApiCallback)>(&PalvoOpenApi::openapi_friendship_destroy)));
// ---- end of MemberOperations ----

}  // namespace
}  // namespace qx::utils
