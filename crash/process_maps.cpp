#include "crash/process_maps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::net {

namespace {

bool parse_hex(const char*& p, const char* end, uint64_t& value) {
  value = 0;
  const char* begin = p;
  while (p < end) {
    char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = (value << 4) | static_cast<uint64_t>(digit);
    ++p;
  }
  return p > begin;
}

void skip_field(const char*& p, const char* end) {
  while (p < end && *p != ' ') ++p;
  while (p < end && *p == ' ') ++p;
}

// "start-end perms offset dev inode   path"
bool parse_line(const char* line, const char* end, MapEntry& out) {
  const char* p = line;
  if (!parse_hex(p, end, out.start) || p >= end || *p != '-') return false;
  ++p;
  if (!parse_hex(p, end, out.end)) return false;
  while (p < end && *p == ' ') ++p;
  skip_field(p, end);  // perms
  if (!parse_hex(p, end, out.offset)) return false;
  while (p < end && *p == ' ') ++p;
  skip_field(p, end);  // device
  skip_field(p, end);  // inode
  out.path = nullptr;
  out.path_len = 0;
  if (p < end && *p == '/') {
    out.path = p;
    out.path_len = static_cast<size_t>(end - p);
  }
  return true;
}

template <typename Visit>
void for_each_line(const char* maps, size_t length, Visit visit) {
  const char* p = maps;
  const char* end = maps + length;
  while (p < end) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (line_end == nullptr) line_end = end;
    MapEntry entry;
    if (parse_line(p, line_end, entry) && !visit(entry)) return;
    p = line_end + 1;
  }
}

}  // namespace

size_t read_self_maps(char* block, size_t capacity) {
  if (capacity == 0) return 0;
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    block[0] = '\0';
    return 0;
  }
  size_t used = 0;
  while (used + 1 < capacity) {
    ssize_t n = ::read(fd, block + used, capacity - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  if (used + 1 >= capacity) {
    // Cut: keep whole lines only.
    while (used > 0 && block[used - 1] != '\n') --used;
  }
  ::close(fd);
  block[used] = '\0';
  return used;
}

bool find_mapping(const char* maps, size_t length, uint64_t address, MapEntry& out) {
  bool found = false;
  for_each_line(maps, length, [&](const MapEntry& entry) {
    if (address >= entry.start && address < entry.end) {
      out = entry;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

bool find_mapping_at_or_above(const char* maps, size_t length, uint64_t address, MapEntry& out) {
  bool found = false;
  for_each_line(maps, length, [&](const MapEntry& entry) {
    if (entry.end > address && (!found || entry.start < out.start)) {
      out = entry;
      found = true;
    }
    return true;
  });
  return found;
}

uint64_t module_base(const char* maps, size_t length, const MapEntry& entry) {
  if (entry.path == nullptr) return 0;
  uint64_t lowest = entry.start;
  uint64_t at_zero = 0;
  bool have_zero = false;
  for_each_line(maps, length, [&](const MapEntry& other) {
    if (other.path_len == entry.path_len && std::memcmp(other.path, entry.path, entry.path_len) == 0) {
      if (other.start < lowest) lowest = other.start;
      if (other.offset == 0 && !have_zero) {
        at_zero = other.start;
        have_zero = true;
      }
    }
    return true;
  });
  return have_zero ? at_zero : lowest;
}

const char* base_name(const char* path, size_t length, size_t& name_length) {
  size_t start = length;
  while (start > 0 && path[start - 1] != '/') --start;
  name_length = length - start;
  return path + start;
}

}  // namespace qx::net
