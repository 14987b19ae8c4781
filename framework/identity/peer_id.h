#pragma once
// The value type of a peer id; device_identity.h makes new ones.

#include <cstdint>

namespace qx::utils {

// A machine's 20-byte peer id; all zero means none. Printed as 40 upper-case hex characters.
class PeerId {
 public:
  static constexpr int kSize = 20;

  // The address of byte `index`; indexes past the end give the last byte, negative ones the first.
  uint8_t* at(int index);
  const uint8_t* at(int index) const;
  void clear();
  bool is_empty() const;
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  bool operator==(const PeerId& other) const;

 private:
  uint8_t bytes_[kSize] = {};
};

}  // namespace qx::utils
