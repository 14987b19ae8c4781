#include "framework/text/version.h"

#include <cstdio>

namespace qx::utils {

int Version::parse(const char* text) {
  if (text == nullptr) return -1;
  // The scratch words are bounded to their area, whatever the text holds.
  char scratch[256];
  if (std::sscanf(text, "%hu.%hu.%hu.%hu", &major, &minor, &third, &fourth) == 4) return 0;
  if (std::sscanf(text, "Peer %hu.%hu.%hu.%hu (build: %255s)", &major, &minor, &third, &fourth, scratch) == 5) return 0;
  if (std::sscanf(text, "%255s %hu,%hu,%hu,%hu", scratch, &major, &minor, &third, &fourth) == 5) return 0;
  if (std::sscanf(text, "%hu.%hu.%hu", &major, &minor, &third) == 3) return 0;
  return -1;
}

std::string Version::to_string() const {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", major, minor, third, fourth);
  return text;
}

uint64_t Version::to_u64() const {
  return static_cast<uint64_t>(major) << 48 | static_cast<uint64_t>(minor) << 32 | static_cast<uint64_t>(third) << 16 |
         fourth;
}

}  // namespace qx::utils
