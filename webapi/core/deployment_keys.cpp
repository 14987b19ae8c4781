#include "webapi/core/deployment_keys.h"

#include "framework/settings/service_settings.h"

namespace qx::utils {

std::string RequiredSettings::operator()(const char* key) {
  std::string value = service_setting(key, "");
  if (value.empty()) missing_ = true;
  return value;
}

bool RequiredSettings::missing(oa_result_header& header) const {
  if (!missing_) return false;
  header.code = -2;
  header.type = "Config";
  header.description = "MissingSetting";
  return true;
}

}  // namespace qx::utils
