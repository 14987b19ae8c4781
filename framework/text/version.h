#pragma once
// A four-part version number and its text forms: files report theirs in it, and the accelerator's
// shared block stores versions in its layout.

#include <cstdint>
#include <string>

namespace qx::utils {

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
