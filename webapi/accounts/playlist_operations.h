#pragma once
// Operations on playlists, show subscriptions, comments, the captcha and interaction. A part of
// qx::utils::PalvoOpenApi.

#include "webapi/core/openapi_client.h"

namespace qx::utils {

class PlaylistOperations : public virtual OpenApiClient {
 public:
};

}  // namespace qx::utils
