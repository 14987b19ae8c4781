#pragma once
// Operations on the premium account, tickets and payment, member services, signed speed-up and
// activity rewards. A part of qx::utils::PalvoOpenApi.

#include "webapi/core/openapi_client.h"

namespace qx::utils {

class PremiumOperations : public virtual OpenApiClient {
 public:
};

}  // namespace qx::utils
