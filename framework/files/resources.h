#pragma once
// Resources compiled into a module: each module registers its table once, and load_resource copies
// a resource out by module name, numeric id and type name (names compared ignoring ASCII case).

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/common/buffer.h"

namespace qx::utils {

struct ResourceEntry {
  uint16_t id;
  const char* type;
  const void* data;  // compiled-in bytes; they stay valid for the whole program
  size_t size;
};

// Makes `count` entries of `table` the resources of `module`, replacing what it had before.
void register_resources(const std::string& module, const ResourceEntry* table, size_t count);

// Appends the resource's bytes to `out` and returns its size; with a null `out` only returns the
// size. -1 when the module, the resource or its bytes are missing, or when the copy fails.
int load_resource(qx::common::Buffer* out, uint16_t id, const std::string& module, const std::string& type);

}  // namespace qx::utils
