#pragma once
// The two small value types the accelerator's data is built from, and the making of a new peer id.

#include <cstdint>
#include <string>

namespace qx::utils {

// A machine's 20-byte peer id; all zero means none. Printed as 40 upper-case hex characters.
// A made id holds 0x10, five zero bytes, the creation time (8 bytes, most significant first) and a
// MAC address (or 0xFF, four random bytes, 0xFF).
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

// Fills `out` with a new id; always true.
bool generate_peer_id(PeerId& out);

// Four unsigned 16-bit parts; 8 bytes in the shared block.
struct Version {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t third = 0;
  uint16_t fourth = 0;

  // Accepts, first match wins: "a.b.c.d", "Peer a.b.c.d (build: word)", "word a,b,c,d", "a.b.c"
  // (the fourth part then keeps its value). 0 on a match, else -1; every attempt writes the parts
  // it got, so a failed parse may leave partial results.
  int parse(const char* text);
  std::string to_string() const;  // "%d.%d.%d.%d"
  uint64_t to_u64() const;        // major in the top 16 bits; orders versions
};

}  // namespace qx::utils
