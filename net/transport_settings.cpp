#include "net/transport_settings.h"

#include <algorithm>
#include <cstdlib>

#include "framework/settings/service_settings.h"

namespace qx::utils {

uint64_t transport_max_reply_bytes() {
  constexpr uint64_t kDefault = 16u << 20;
  constexpr uint64_t kLargest = 1u << 30;  // the reply buffer's size is 32-bit
  std::string text = service_setting("webapi_max_reply_bytes", "");
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return kDefault;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (value == 0 || *end != '\0') return kDefault;
  return std::min<uint64_t>(value, kLargest);
}

}  // namespace qx::utils
