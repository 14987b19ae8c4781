#pragma once
// Records of the member, VIP and configuration reads, each with the field list it is read by, or
// the reading that a field list cannot say.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// The user's upload benefits. The reply's "errno" and "errmsg" go into the header; the members
// from sync_ostra on come from each element of "data" in turn, so the last element's remain.
struct oa_user_benifit {
  oa_result_header header;
  int spare_int = 0;
  std::string spare_text1;
  std::string spare_text2;
  std::string sync_ostra;
  std::string share;
  std::string download_disabled;
  std::string bullet;
  std::string publish_time;
  std::string auto_block;
  std::string upload_size;
  std::string size;
  std::string tip_info;
  std::string e_info;
  std::string link_name;
  std::string link_url;
};

// One element of "data": its members sit in nested objects named after them.
constexpr auto user_benefit_element_fields() {
  using namespace qx::utils;
  using R = oa_user_benifit;
  return std::make_tuple(
      within("sync_ostra", field("benefit", &R::sync_ostra)), within("share", field("benefit", &R::share)),
      within("download_disabled", field("benefit", &R::download_disabled)),
      within("bullet", field("benefit", &R::bullet)), within("publish_time", field("benefit", &R::publish_time)),
      within("auto_block", field("benefit", &R::auto_block)),
      within("upload_size", field("benefit", &R::upload_size), field("size", &R::size),
             within("tip", field("info", &R::tip_info)), within("e", field("info", &R::e_info)),
             within("tip", field("link_name", &R::link_name), field("link_url", &R::link_url))));
}

// The envelope, then every element of a "data" array into the same members.
void read_user_benefits(const Json::Value& root, oa_user_benifit& record);

// The VIP grade block of a membership: each member only from a value that is not empty.
struct oa_user_vipinfo_item {
  std::string vip_grade;
  std::string vip_year;
  std::string year_icon;
};

constexpr auto fields(const oa_user_vipinfo_item*) {
  using namespace qx::utils;
  using R = oa_user_vipinfo_item;
  return std::make_tuple(field("vip_grade", &R::vip_grade).when(When::not_empty),
                         field("vip_year", &R::vip_year).when(When::not_empty),
                         field("year_icon", &R::year_icon).when(When::not_empty));
}

// The user's valid membership, all of it from "result".
struct oa_user_vipinfo {
  oa_result_header header;
  std::string uid;
  std::string platform;
  std::string poid;
  std::string mmid;
  std::string name;
  std::string icon;
  std::string starttime;
  std::string exptime;
  std::string min_starttime;
  std::string max_exptime;
  std::string service_list;
  oa_user_vipinfo_item vip;  // from keys of "result" itself, not from a nested object
};

constexpr auto user_vipinfo_result_fields() {
  using namespace qx::utils;
  using R = oa_user_vipinfo;
  return std::make_tuple(field("uid", &R::uid), field("platform", &R::platform), field("poid", &R::poid),
                         field("mmid", &R::mmid), field("name", &R::name), field("icon", &R::icon),
                         field("starttime", &R::starttime), field("exptime", &R::exptime),
                         field("min_starttime", &R::min_starttime), field("max_exptime", &R::max_exptime),
                         field("service_list", &R::service_list));
}

// Nothing unless "result" is not empty; then its texts and the grade block from its own keys.
void read_user_vipinfo(const Json::Value& root, oa_user_vipinfo& record);

// One other application the client knows.
struct oa_client_config_item {
  std::string appName;
  std::string selfName;
  std::string reportName;
};

constexpr auto fields(const oa_client_config_item*) {
  using namespace qx::utils;
  using R = oa_client_config_item;
  return std::make_tuple(field("appName", &R::appName), field("selfName", &R::selfName),
                         field("reportName", &R::reportName));
}

// An application counts when it has a name of either kind (not null).
bool names_an_application(const Json::Value& element);

struct oa_client_config {
  oa_result_header header;
  std::vector<oa_client_config_item> AppList;
};

constexpr auto fields(const oa_client_config*) {
  using namespace qx::utils;
  return std::make_tuple(
      list("AppList", &oa_client_config::AppList).when(When::nonempty_array).admit_if(&names_an_application));
}

// The survey configuration.
struct oa_survey_config {
  oa_result_header header;
  std::string show;
  std::string url;
};

constexpr auto fields(const oa_survey_config*) {
  using namespace qx::utils;
  return std::make_tuple(field("show", &oa_survey_config::show), field("url", &oa_survey_config::url));
}

// A VIP purchase through the relay: read whenever the reply parses, whatever its header says.
struct oa_takevip_result {
  oa_result_header header;
  std::string cost;
  std::string error;
};

constexpr auto fields(const oa_takevip_result*) {
  using namespace qx::utils;
  return std::make_tuple(field("cost", &oa_takevip_result::cost), field("error", &oa_takevip_result::error));
}

// The level icons.
struct oa_get_user_level_icon {
  std::string x2;
  std::string x3;
  std::string pc;
};

constexpr auto fields(const oa_get_user_level_icon*) {
  using namespace qx::utils;
  using R = oa_get_user_level_icon;
  return std::make_tuple(field("x2", &R::x2), field("x3", &R::x3), field("pc", &R::pc));
}

// The user's level. The reply's own "code" is reply_code (the header has a code of its own).
struct oa_get_user_level {
  oa_result_header header;
  std::string provider;
  int reply_code = 0;
  std::string desc;
  std::string cost;  // the int reading of "cost", as decimal text
  std::string level;
  std::string percent;
  std::string userid;
  std::string TS;
  std::string s_hour;
  std::string e_hour;
  std::string isMedia;
  oa_get_user_level_icon icon;
};

constexpr auto fields(const oa_get_user_level*) {
  using namespace qx::utils;
  using R = oa_get_user_level;
  return std::make_tuple(
      field("provider", &R::provider), field("code", &R::reply_code), field("desc", &R::desc),
      field("cost", &R::cost, &read_int_as_text),
      within("data", field("level", &R::level), field("percent", &R::percent), field("userid", &R::userid),
             field("TS", &R::TS), field("s_hour", &R::s_hour), field("e_hour", &R::e_hour),
             field("isMedia", &R::isMedia), embedded("icon", &R::icon).when(When::not_empty))
          .when(When::not_empty));
}
