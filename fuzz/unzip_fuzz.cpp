// Hands arbitrary bytes to the unzip functions as an archive, with and without a password.
// Entries are unpacked into one private folder, which is emptied after every input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/common/buffer.h"
#include "framework/files/file_ops.h"
#include "framework/zip/zip_archive.h"

namespace {

// Made on first use and removed at exit; kept in static storage that outlives every handler.
char g_scratch[] = "/tmp/unzip-fuzz-XXXXXX";

const char* scratch_folder() {
  static const bool made = [] {
    if (::mkdtemp(g_scratch) == nullptr) std::abort();
    std::atexit([] { qx::utils::remove_directory(g_scratch); });
    return true;
  }();
  (void)made;
  return g_scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto length = static_cast<uint32_t>(size);
  // Archives all begin alike, so the length's parity picks the password.
  const std::string password = (size & 1) ? "morvexdaln" : "";

  qx::common::Buffer out;
  qx::utils::unzip_first(data, length, out, password);
  qx::utils::unzip_entry(data, length, "-", out, password);
  qx::utils::unzip_entry(data, length, "a/b.txt", out, "");

  const std::string destination = std::string(scratch_folder()) + "/dest";
  std::vector<std::string> names;
  qx::utils::unzip_to_folder(data, length, destination, names, password);
  qx::utils::remove_directory(destination);
  return 0;
}
