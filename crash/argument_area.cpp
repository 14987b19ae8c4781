#include "crash/argument_area.h"

#include <errno.h>
#include <sys/auxv.h>

#include <initializer_list>

#include "crash/process_maps.h"

extern char** environ;

namespace qx::net {

ArgumentArea find_argument_area(const char* maps, size_t maps_length) {
  // The kernel puts the name the program was started by at the very top of the stack it
  // builds, and the random bytes below the argument strings; both are always there.
  const uint64_t anchor = getauxval(AT_EXECFN) != 0 ? getauxval(AT_EXECFN) : getauxval(AT_RANDOM);
  MapEntry stack;
  if (anchor == 0 || !find_mapping(maps, maps_length, anchor, stack)) return ArgumentArea();

  ArgumentArea area{anchor, stack.end};
  auto take = [&](uint64_t address) {
    if (address >= stack.start && address < area.start) area.start = address;
  };
  for (unsigned long type : {AT_RANDOM, AT_PLATFORM, AT_BASE_PLATFORM, AT_EXECFN}) take(getauxval(type));
  take(reinterpret_cast<uint64_t>(program_invocation_name));
  // The array of the environment the program started with, and every string it points to; a
  // variable set later lives elsewhere and is passed over.
  if (environ != nullptr) {
    take(reinterpret_cast<uint64_t>(environ));
    for (char** entry = environ; *entry != nullptr; ++entry) take(reinterpret_cast<uint64_t>(*entry));
  }
  return area;
}

size_t length_below_area(uint64_t start, size_t length, const ArgumentArea& area) {
  if (area.start == 0 || start >= area.end || start + length <= area.start) return length;
  return start >= area.start ? 0 : static_cast<size_t>(area.start - start);
}

}  // namespace qx::net
