// Any URL maps to exactly one file name directly inside the cache folder: 32 hex digits, so
// nothing in a URL (tokens, "/", "..", NUL bytes) can reach the file system.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/response_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep the fuzzer's folders out of the real user's data.
  char folder[] = "/tmp/palvo-cache-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  setenv("XDG_DATA_HOME", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = ResponseCacheFolder() + "/";
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string path = ResponseCachePath(url);
  if (path.size() != folder.size() + 32 || path.compare(0, folder.size(), folder) != 0) std::abort();
  if (path.find_first_not_of("0123456789ABCDEF", folder.size()) != std::string::npos) std::abort();
  if (ResponseCachePath(url) != path) std::abort();
  return 0;
}
