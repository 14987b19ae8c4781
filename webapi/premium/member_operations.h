#pragma once
// Member, VIP and configuration reads, and the subscription host's feeds, timeline and friend
// marks. A part of qx::utils::PalvoOpenApi.

#include "webapi/core/openapi_client.h"

namespace qx::utils {

class MemberOperations : public virtual OpenApiClient {
 public:
};

}  // namespace qx::utils
