#include "framework/system/random_range.h"

#include <cstdint>
#include <utility>

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include "framework/common/time_text.h"

namespace qx::utils {

int random_in_range(int low, int high) {
  if (low > high) std::swap(low, high);
  uint32_t seed = static_cast<uint32_t>(qx::common::performance_counter()) % 2147483647u;
  if (seed == 0) seed = 1;
  boost::random::minstd_rand generator(seed);
  boost::random::uniform_int_distribution<int> range(low, high);
  return range(generator);
}

}  // namespace qx::utils
