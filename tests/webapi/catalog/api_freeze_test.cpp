// Compile-only: every operation of this folder exists as a member of PalvoOpenApi with exactly
// the type its callers rely on (a static_cast picks one overload and takes no other type). One
// line per operation, in the section of its group.

#include <string>

#include "webapi/openapi.h"

namespace qx::utils {
namespace {

template <class Member>
constexpr bool frozen(Member member) {
  return member != nullptr;
}

// ---- Recommendation lists, shows, searches, relay searches and topics (CatalogOperations) ----
static_assert(frozen(static_cast<void (PalvoOpenApi::*)(oa_show_recommend_topic_list*, OpenApiCallback)>(
    &PalvoOpenApi::openapi_list_topics)));
// ---- end of CatalogOperations ----

// ---- Channel filters and data feeds (ChannelFeedOperations) ----
// ---- end of ChannelFeedOperations ----

}  // namespace
}  // namespace qx::utils
