#pragma once
// Operations on channel filters and data feeds. A part of qx::utils::PalvoOpenApi.

#include "webapi/core/openapi_client.h"

namespace qx::utils {

class ChannelFeedOperations : public virtual OpenApiClient {
 public:
};

}  // namespace qx::utils
