#pragma once
// The lines of /proc/<pid>/maps: read with plain read() into a caller's block and searched in
// place, without allocation, so the fault handler can use them; the reporter reads the copy
// the dump carries with the same code.

#include <cstddef>
#include <cstdint>

namespace qx::net {

struct MapEntry {
  uint64_t start = 0;
  uint64_t end = 0;     // one past the last byte
  uint64_t offset = 0;  // file offset of start
  const char* path = nullptr;  // into the maps text, not terminated; null for anonymous memory
  size_t path_len = 0;
};

// Reads /proc/self/maps into block (NUL-terminated). The bytes read; 0 when it cannot be read.
// A text that does not fit is cut at its last whole line.
size_t read_self_maps(char* block, size_t capacity);

// The mapping that holds address; false when none does.
bool find_mapping(const char* maps, size_t length, uint64_t address, MapEntry& out);

// The mapping that holds address, else the lowest one above it; false when there is none.
bool find_mapping_at_or_above(const char* maps, size_t length, uint64_t address, MapEntry& out);

// The load base of entry's file: the start of the mapping of the same path at file offset 0,
// else the lowest start of that path. 0 for anonymous memory.
uint64_t module_base(const char* maps, size_t length, const MapEntry& entry);

// The part of a path behind its last "/".
const char* base_name(const char* path, size_t length, size_t& name_length);

}  // namespace qx::net
