#pragma once
// Whole reads and writes of a file descriptor.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx::platform {

// Writes every byte, retrying after signals and short writes. False when a write fails.
bool write_all(int fd, std::string_view bytes);

// Writes every byte at `offset`, retrying after signals and short writes. Returns how many bytes
// were written; fewer than `size` means a write failed and errno says why (ENOSPC when the system
// wrote nothing and named no reason).
size_t write_all_at(int fd, const void* data, size_t size, int64_t offset);

// Reads exactly `size` bytes at `offset`, retrying after signals and short reads. False when a
// read fails or the file ends first.
bool read_all_at(int fd, void* data, size_t size, int64_t offset);

}  // namespace qx::platform
