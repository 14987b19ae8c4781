#pragma once
// Records of the signed speed-up requests of the VIP host and of the activity rewards, with the
// field lists they are read by. The VIP service's own verdict is in "error" and "error_type"
// (numbers, which leave the header's code at 0).

#include <string>
#include <tuple>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// The speed-up state of the user's line.
struct oa_get_speed_up_state {
  oa_result_header header;
  int error = 0;
  int error_type = 0;
  std::string state;
  std::string msg;
  std::string speedup_ip;
  std::string speedup_widths;
};

constexpr auto fields(const oa_get_speed_up_state*) {
  using namespace qx::utils;
  using R = oa_get_speed_up_state;
  return std::make_tuple(field("error", &R::error), field("error_type", &R::error_type), field("msg", &R::msg),
                         within("result", field("state", &R::state), field("speedup_ip", &R::speedup_ip),
                                field("speedup_widths", &R::speedup_widths)));
}

// The operator and task serving the user's line. Filled by the operator information and (in
// part) by the task information; also what the task information and the speed-up request send.
struct oa_get_operator_info {
  oa_result_header header;
  int error = 0;
  int error_type = 0;
  std::string operator_type;
  std::string op_sign;
  std::string task_id;
  std::string ip;
  std::string port;
  std::string band_widths;
  std::string cur_widths;
  std::string dial_acct;
};

constexpr auto fields(const oa_get_operator_info*) {
  using namespace qx::utils;
  using R = oa_get_operator_info;
  return std::make_tuple(field("error", &R::error), field("error_type", &R::error_type),
                         within("result", field("operator_type", &R::operator_type), field("op_sign", &R::op_sign),
                                field("task_id", &R::task_id), field("ip", &R::ip), field("port", &R::port),
                                field("band_widths", &R::band_widths), field("cur_widths", &R::cur_widths),
                                field("dial_acct", &R::dial_acct)));
}

// The task information refreshes a few members only; the operator type is the caller's (see the
// operation).
constexpr auto task_info_fields() {
  using namespace qx::utils;
  using R = oa_get_operator_info;
  return std::make_tuple(field("error", &R::error), field("error_type", &R::error_type),
                         within("result", field("op_sign", &R::op_sign), field("dial_acct", &R::dial_acct),
                                field("band_widths", &R::band_widths)));
}

// A speed-up request's outcome.
struct oa_do_speed_up {
  oa_result_header header;
  int error = 0;
  int error_type = 0;
  int error_api_code = 0;
  std::string msg;
};

constexpr auto fields(const oa_do_speed_up*) {
  using namespace qx::utils;
  using R = oa_do_speed_up;
  return std::make_tuple(field("error", &R::error), field("error_type", &R::error_type),
                         field("error_api_code", &R::error_api_code), field("msg", &R::msg));
}

// An activity reward request's outcome: the reply's "errno" and "errmsg", which are also the
// header's code and description.
struct oa_newuser_result {
  oa_result_header header;
  int error_no = 0;
  std::string errmsg;
  std::string spare_text1;  // never written
};
