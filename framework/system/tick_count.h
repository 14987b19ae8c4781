#pragma once
// The system tick count.

#include <cstdint>

namespace qx::utils {

// Milliseconds since the system started, time asleep included; 64 bits, so it never wraps.
uint64_t tick_count();

}  // namespace qx::utils
