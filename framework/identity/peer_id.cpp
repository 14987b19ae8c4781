#include "framework/identity/peer_id.h"

#include <cstring>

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

}  // namespace qx::utils
