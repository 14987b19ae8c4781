#pragma once
// Whole writes to a file descriptor.

#include <string_view>

namespace qx::platform {

// Writes every byte, retrying after signals and short writes. False when a write fails.
bool write_all(int fd, std::string_view bytes);

}  // namespace qx::platform
