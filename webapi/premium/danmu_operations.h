#pragma once
// Bullet-comment operations. A part of qx::utils::PalvoOpenApi.

#include "webapi/core/openapi_client.h"

namespace qx::utils {

class DanmuOperations : public virtual OpenApiClient {
 public:
};

}  // namespace qx::utils
