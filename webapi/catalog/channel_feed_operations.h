#pragma once
// Operations on channel filters and data feeds. A part of qx::utils::PalvoOpenApi.

#include <string>

#include "webapi/catalog/channel_filter_records.h"
#include "webapi/catalog/feed_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class ChannelFeedOperations : public virtual OpenApiClient {
 public:
  // The filter document of one channel ("/filter/<version>" of the client-configuration host,
  // 3 passes of 5 s). A channel the client knows gets a new descriptor of its class under its id,
  // unless the record already holds one for that id (the first stays). A reply that does not fit
  // gives -3 and stores nothing. The callback gets `result` itself (an
  // oa_channel_filter_info_list*), whatever the code.
  void openapi_channel_filter_info_list(int version, oa_channel_filter_info_list* result, OpenApiCallback callback);

  // The hot items of a channel (index host), as of today's local date. The channel's entry is
  // replaced once its whole list was read; a reply that does not fit changes no entry and sets no
  // code.
  void openapi_channel_hotinfo_list(int channel_id, int start_index, int end_index, oa_channel_hotinfo_list* result,
                                    OpenApiCallback callback);

  // The headline feed for this device (recommendation-feed host). Entries are appended; a reply
  // that does not fit is read as far as it fits, with no code of its own.
  void openapi_headline_list(const oa_headline_list_param& param, oa_headline_list* result, OpenApiCallback callback);

  // View counts of a batch of videos (web-API host). `vids` goes out escaped after "vids=[", with
  // nothing after it: the caller supplies the rest of the list, its closing "]" included. The
  // record's entries are replaced; its code is the reply's own "code".
  void openapi_uploaded_qulity_list(std::string vids, uploaded_qulity_list* result, OpenApiCallback callback);
};

}  // namespace qx::utils
