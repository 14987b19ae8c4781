#include "webapi/core/host_roles.h"

#include "framework/settings/service_settings.h"

namespace qx::utils {

std::string host_base_url(const HostRole& role) {
  return std::string(role.scheme) + "://" + service_host_setting(role.setting_key, role.default_host);
}

std::string cookie_domain() { return service_setting("cookie_domain", ".palvo.example"); }

}  // namespace qx::utils
