// Registry root files are edited by hand and by other programs: parsing any bytes must neither
// crash nor accept a tree the store cannot walk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qx::platform::registry_parse_check(bytes);
  // The name comparison walks arbitrary bytes as UTF-8.
  const size_t half = size / 2;
  qx::platform::registry_names_equal(bytes.substr(0, half), bytes.substr(half));
  return 0;
}
