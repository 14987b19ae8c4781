#include "net/server_time.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>

#include "framework/common/memory_io.h"
#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"
#include "net/wininet_http.h"

namespace qx::utils {

int get_server_time_offset() {
  const std::string site = service_setting("desktop_site_url", "http://www.palvo.example/");
  WinInet_Http http;
  http.set_timeouts(kServerTimeLimitMs, kServerTimeLimitMs, kServerTimeLimitMs);
  // A site that drips its page never trips the idle limits: the whole query has this bound too.
  http.set_total_timeout(kServerTimeLimitMs);
  qx::common::Memory_Io body;
  // The body is read only so that the Date header is taken after it; it is discarded.
  http.get_to_memory(utf8_to_wstring(site), body, 1048576);
  if (http.server_date() == 0) return 0;
  const int64_t offset = http.server_date() - static_cast<int64_t>(std::time(nullptr));
  return static_cast<int>(std::clamp<int64_t>(offset, INT_MIN, INT_MAX));
}

int64_t server_clock_seconds() {
  const int offset = get_server_time_offset();
  return static_cast<int64_t>(std::time(nullptr)) + offset;
}

}  // namespace qx::utils
