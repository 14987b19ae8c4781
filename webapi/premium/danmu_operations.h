#pragma once
// Bullet-comment operations. A part of qx::utils::PalvoOpenApi.
//
// They read whatever reply parses as JSON, error objects included, and hand their callbacks a
// pointer (null when nothing could be read): the structure pointed to lives only during the call,
// so a callback copies what it keeps. No client id is sent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webapi/core/openapi_client.h"
#include "webapi/premium/danmu_records.h"

namespace qx::utils {

class DanmuOperations : public virtual OpenApiClient {
 public:
  // A viewer's settings. The callback is required: an empty one throws std::bad_function_call
  // before anything else. An empty `ouid` or `iid` calls back with null at once, without a request
  // and also when the client is stopped.
  void openapi_danmu_profile(std::string iid, std::string aid, std::string ouid, std::string uid, std::string cid,
                             int context, std::function<void(danmu_profile*)> callback);

  // The comments of a video from minute `mat`: at most 360, one per moment ("playat", the first
  // in the reply wins), in ascending order. Null when the reply has none. An empty callback makes
  // no request.
  void openapi_danmu_list(std::string caller_tag, std::string iid, int64_t mat,
                          std::function<void(std::vector<danmu_item>*)> callback);

  // Posts a comment, signed with the setting "danmu_sign_key" and sent with the login ticket as
  // the "pvtk" cookie. The callback gets "success" or "faild", or null when the reply is not JSON
  // or the key is not set (then nothing is sent). An empty callback still posts.
  void openapi_danmu_add(std::string iid, std::string uid, int64_t playat, std::string propertis, std::wstring content,
                         std::string token, std::function<void(const char*)> callback);

  // Likes a comment on the sister service; nothing is reported.
  void openapi_danmu_like(std::string dmId);
};

}  // namespace qx::utils
