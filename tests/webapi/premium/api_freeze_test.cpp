// Compile-only: every operation of this folder exists as a member of PalvoOpenApi with exactly
// the type its callers rely on (a static_cast picks one overload and takes no other type). One
// line per operation, in the section of its group.

#include <string>

#include "webapi/openapi.h"

namespace qx::utils {
namespace {

template <class Member>
[[maybe_unused]] constexpr bool frozen(Member member) {
  return member != nullptr;
}

// ---- Bullet comments (DanmuOperations) ----
// ---- end of DanmuOperations ----

// ---- Premium account, tickets, member services, speed-up and rewards (PremiumOperations) ----
// ---- end of PremiumOperations ----

// ---- Member, VIP and configuration reads, subscription host (MemberOperations) ----
// ---- end of MemberOperations ----

}  // namespace
}  // namespace qx::utils
