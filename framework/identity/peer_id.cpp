#include "framework/identity/peer_id.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "framework/identity/device_identity.h"

namespace qx::utils {

uint8_t* PeerId::at(int index) { return &bytes_[index < 0 ? 0 : index >= kSize ? kSize - 1 : index]; }
const uint8_t* PeerId::at(int index) const { return const_cast<PeerId*>(this)->at(index); }
void PeerId::clear() { std::memset(bytes_, 0, sizeof bytes_); }
bool PeerId::operator==(const PeerId& other) const { return std::memcmp(bytes_, other.bytes_, kSize) == 0; }

bool PeerId::is_empty() const {
  for (uint8_t b : bytes_) {
    if (b != 0) return false;
  }
  return true;
}

bool generate_peer_id(PeerId& out) {
  out.clear();
  bool have_mac = false;
  for (int filter : {7, 3, 1, 0}) {
    if (get_mac_address(out.at(14), filter) > 0) {
      have_mac = true;
      break;
    }
  }
  if (!have_mac) {
    // A local engine: reseeding the process-wide generator would disturb its other users.
    std::random_device entropy;
    std::mt19937 engine(entropy());
    *out.at(14) = 0xFF;
    for (int i = 15; i <= 18; ++i) *out.at(i) = static_cast<uint8_t>(engine());
    *out.at(19) = 0xFF;
  }
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  for (int i = 0; i < 8; ++i) *out.at(6 + i) = static_cast<uint8_t>(now >> (56 - 8 * i));
  *out.at(0) = 0x10;
  return true;
}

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
