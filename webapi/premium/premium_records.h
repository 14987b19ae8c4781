#pragma once
// Records of the premium account, tickets, consumed premiums, ticket consumption, the payment QR
// code and the member services, each with the field list it is read by.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One premium period of the user.
struct oa_premiums_account_myinfo_item {
  std::string no;
  std::string name;
  std::string starttime;
  std::string endtime;
  int remain_seconds = 0;
};

constexpr auto fields(const oa_premiums_account_myinfo_item*) {
  using namespace qx::utils;
  using R = oa_premiums_account_myinfo_item;
  return std::make_tuple(field("no", &R::no), field("name", &R::name), field("starttime", &R::starttime),
                         field("endtime", &R::endtime), field("remain_seconds", &R::remain_seconds));
}

// The user's premium account: balance and premium periods.
struct oa_premiums_account_myinfo {
  oa_result_header header;
  int id = 0;
  std::string name;
  std::string balance;
  bool is_ever_vip = false;
  std::vector<oa_premiums_account_myinfo_item> level;
};

constexpr auto fields(const oa_premiums_account_myinfo*) {
  using namespace qx::utils;
  using R = oa_premiums_account_myinfo;
  return std::make_tuple(field("id", &R::id), field("name", &R::name), field("balance", &R::balance),
                         field("is_ever_vip", &R::is_ever_vip), list("level", &R::level));
}

// One ticket of the user.
struct oa_premiums_account_mytickets_item {
  std::string code;
  std::string state;
  std::string type;
  std::string starttime;
  std::string endtime;
  std::string desc;
  std::string used_user_id;
  std::string used_time;
};

constexpr auto fields(const oa_premiums_account_mytickets_item*) {
  using namespace qx::utils;
  using R = oa_premiums_account_mytickets_item;
  return std::make_tuple(field("code", &R::code), field("state", &R::state), field("type", &R::type),
                         field("starttime", &R::starttime), field("endtime", &R::endtime), field("desc", &R::desc),
                         field("used_user_id", &R::used_user_id), field("used_time", &R::used_time));
}

// The user's tickets.
struct oa_premiums_account_mytickets {
  oa_result_header header;
  std::string total;
  std::vector<oa_premiums_account_mytickets_item> tickets;
};

constexpr auto fields(const oa_premiums_account_mytickets*) {
  using namespace qx::utils;
  using R = oa_premiums_account_mytickets;
  return std::make_tuple(field("total", &R::total), list("tickets", &R::tickets));
}

// The show a consumed premium belongs to.
struct oa_premiums_consume_by_me_show {
  std::string link;
  std::string play_link;
  std::string poster;
  std::string thumbnail;
};

constexpr auto fields(const oa_premiums_consume_by_me_show*) {
  using namespace qx::utils;
  using R = oa_premiums_consume_by_me_show;
  return std::make_tuple(field("link", &R::link), field("play_link", &R::play_link), field("poster", &R::poster),
                         field("thumbnail", &R::thumbnail));
}

// One premium the user consumed.
struct oa_premiums_consume_by_me_item {
  std::string ps_id;
  std::string ps_name;
  std::string ps_type;
  std::string price;
  std::string start_time;
  std::string end_time;
  oa_premiums_consume_by_me_show show;
};

// Its values besides the show, which are read first.
constexpr auto consumed_premium_values() {
  using namespace qx::utils;
  using R = oa_premiums_consume_by_me_item;
  return std::make_tuple(field("ps_id", &R::ps_id), field("ps_name", &R::ps_name), field("ps_type", &R::ps_type),
                         field("price", &R::price), field("start_time", &R::start_time),
                         field("end_time", &R::end_time));
}

constexpr auto fields(const oa_premiums_consume_by_me_item*) {
  using namespace qx::utils;
  return std::tuple_cat(consumed_premium_values(),
                        std::make_tuple(embedded("show", &oa_premiums_consume_by_me_item::show)));
}

// A consumed premium counts only with a "show" that holds something (members or elements). Its
// values are read before the show is looked at, so a value that does not fit fails the reading
// also in an element that is then left out.
bool names_its_show(const Json::Value& element);

// The premiums the user consumed.
struct oa_premiums_consume_by_me {
  oa_result_header header;
  std::string total;
  std::string page;
  std::string count;
  std::vector<oa_premiums_consume_by_me_item> premiums;
};

constexpr auto fields(const oa_premiums_consume_by_me*) {
  using namespace qx::utils;
  using R = oa_premiums_consume_by_me;
  return std::make_tuple(field("total", &R::total), field("page", &R::page), field("count", &R::count),
                         list("premiums", &R::premiums).admit_if(&names_its_show));
}

// What a ticket consumption sends: the caller's own client id and secret among them.
struct oa_premiums_ticket_consume_param {
  std::string client_id;
  std::string access_token;
  std::string client_secret;
  std::string ps_id;
  std::string ps_type;
  std::string pay_type;
  std::string ticket_code;  // sent only when not empty
};

// A ticket consumed for a premium.
struct oa_premiums_ticket_consume {
  oa_result_header header;
  std::string trade_id;
};

constexpr auto fields(const oa_premiums_ticket_consume*) {
  using namespace qx::utils;
  return std::make_tuple(field("trade_id", &oa_premiums_ticket_consume::trade_id));
}

// The payment QR code of a premium.
struct oa_pay_qrcode {
  oa_result_header header;
  std::string qrcode_url;
  std::string pay_url;
};

constexpr auto fields(const oa_pay_qrcode*) {
  using namespace qx::utils;
  return std::make_tuple(field("qrcode_url", &oa_pay_qrcode::qrcode_url), field("pay_url", &oa_pay_qrcode::pay_url));
}

// Whether the user holds one member service.
struct oa_member_services_item {
  std::string error;
  std::string serid;
  std::string type;
  std::string endtime;
};

constexpr auto fields(const oa_member_services_item*) {
  using namespace qx::utils;
  using R = oa_member_services_item;
  return std::make_tuple(field("error", &R::error), field("serid", &R::serid), field("type", &R::type),
                         field("endtime", &R::endtime));
}

// Member services by service id; the first element of an id wins, also over an earlier call's.
struct oa_member_services {
  oa_result_header header;
  std::map<std::string, oa_member_services_item> result;
};

constexpr auto fields(const oa_member_services*) {
  using namespace qx::utils;
  using R = oa_member_services;
  // Only an array is read: "result" as anything else leaves the map as it was, with no failure.
  return std::make_tuple(map_by("result", &R::result, &oa_member_services_item::serid).when(When::nonempty_array));
}

// The name and icons of one member service.
struct oa_member_service_icons_item {
  std::string serid;
  std::string name;
  std::string icon_low;
  std::string icon_medium;
  std::string icon_high;
};

constexpr auto fields(const oa_member_service_icons_item*) {
  using namespace qx::utils;
  using R = oa_member_service_icons_item;
  return std::make_tuple(field("serid", &R::serid), field("name", &R::name), field("icon_low", &R::icon_low),
                         field("icon_medium", &R::icon_medium), field("icon_high", &R::icon_high));
}

// Member-service names and icons by service id, kept as the services' map is.
struct oa_member_service_icons {
  oa_result_header header;
  std::map<std::string, oa_member_service_icons_item> result;
};

constexpr auto fields(const oa_member_service_icons*) {
  using namespace qx::utils;
  using R = oa_member_service_icons;
  return std::make_tuple(map_by("result", &R::result, &oa_member_service_icons_item::serid).when(When::nonempty_array));
}
