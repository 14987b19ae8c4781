#pragma once

namespace qx::utils {

// A value from low to high inclusive, from a minimal-standard generator seeded afresh from the
// high-resolution counter. Bounds given in the wrong order are taken the other way round.
int random_in_range(int low, int high);

}  // namespace qx::utils
