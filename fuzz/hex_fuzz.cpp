// Hex decoding on arbitrary text: it succeeds exactly for even-length hex of at most 40 digits,
// and writes nothing at all when it fails.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/text/text_convert.h"

using namespace qx::utils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint8_t out[21];
  std::memset(out, 0xEE, sizeof out);
  const int n = from_hex(text, out);

  bool valid = size % 2 == 0 && size <= 40;
  for (char c : text) valid = valid && std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != 0;
  if (n != (valid ? static_cast<int>(size / 2) : -1)) std::abort();
  for (size_t i = (n > 0 ? n : 0); i < sizeof out; ++i) {
    if (out[i] != 0xEE) std::abort();
  }
  if (n > 0) {
    std::string upper = text;
    to_upper(&upper[0], static_cast<int>(upper.size()));
    if (to_hex(out, n) != upper) std::abort();
  }

  // The NUL-terminated form agrees on text without an embedded NUL.
  if (std::memchr(data, 0, size) == nullptr) {
    uint8_t again[21];
    std::memset(again, 0xEE, sizeof again);
    if (from_hex_text(text.c_str(), again) != n || std::memcmp(again, out, sizeof out) != 0) std::abort();
  }
  return 0;
}
