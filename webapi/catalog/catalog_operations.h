#pragma once
// Operations on recommendation lists, shows, searches and schemas, relay searches and topics. A
// part of qx::utils::PalvoOpenApi.

#include "webapi/catalog/search_records.h"
#include "webapi/core/openapi_client.h"

namespace qx::utils {

class CatalogOperations : public virtual OpenApiClient {
 public:
  // The signed topic list of the topic host. Needs the settings "topic_pub_key" and
  // "topic_sign_key"; without them nothing is sent and the code is -2. A reply that does not fit
  // is read as far as it fits, with no code of its own.
  void openapi_list_topics(oa_show_recommend_topic_list* result, OpenApiCallback callback);
};

}  // namespace qx::utils
