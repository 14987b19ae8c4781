#include "usage/usage_query.h"

#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"

namespace {
constexpr const char* kDefaultUsageAddress = "http://stat.palvo.example";
}

UsageQuery::UsageQuery(const std::string& address, const char* path) : url_(address + path) {}

UsageQuery& UsageQuery::add(const char* key, const std::string& value) {
  return add_encoded(key, qx::utils::url_encode(value, true));
}

UsageQuery& UsageQuery::add_encoded(const char* key, const std::string& encoded) {
  url_ += first_ ? '?' : '&';
  first_ = false;
  url_ += key;
  url_ += '=';
  url_ += encoded;
  return *this;
}

std::string usage_report_address() {
  std::string address = qx::utils::service_setting("usage_report_url", kDefaultUsageAddress);
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}
