#pragma once
// The top of the main thread's stack holds the program's argument and environment strings (and
// the auxiliary vector's own bytes): tokens and passwords as often as not. A dump's copy of a
// stack ends below that area. The area is found once, before any fault, from `environ`, the
// program's name and the auxiliary vector; the handler then only compares numbers.

#include <cstddef>
#include <cstdint>

namespace qx::net {

struct ArgumentArea {
  uint64_t start = 0;  // its lowest byte; 0 = unknown
  uint64_t end = 0;    // one past the end of the stack mapping that holds it
};

// The area within the mapping (of the maps text) that holds the auxiliary vector's strings.
ArgumentArea find_argument_area(const char* maps, size_t maps_length);

// How many of the `length` bytes from `start` lie below the area (all when the range does not
// reach it, none when it starts inside it).
size_t length_below_area(uint64_t start, size_t length, const ArgumentArea& area);

}  // namespace qx::net
