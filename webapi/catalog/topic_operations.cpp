#include "webapi/catalog/catalog_operations.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"
#include "webapi/core/signing.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kRecommendTopicList{HttpMethod::get, kTopicHost, "/topic_info/recommend_topic_list", true,
                                            ReadFailure::ignore};
constexpr OperationSpec kSearchTopicList{HttpMethod::get, kTopicHost, "/community/search", true,
                                         ReadFailure::ignore};
constexpr OperationSpec kListTopics{HttpMethod::get, kTopicHost, "/topic_info/list_topics", false,
                                    ReadFailure::ignore};

}  // namespace

void CatalogOperations::openapi_recommend_topic_list(oa_show_recommend_topic_list* result, OpenApiCallback callback) {
  run_operation(kRecommendTopicList, RequestParams().add("version", "1.0"), result, callback, {},
                recommend_topic_list_fields());
}

void CatalogOperations::openapi_show_search_topic_list(const std::string& name, oa_show_search_topic_list* result,
                                                       OpenApiCallback callback) {
  run_operation(kSearchTopicList, RequestParams().add("name", name), result, callback);
}

void CatalogOperations::openapi_list_topics(oa_show_recommend_topic_list* result, OpenApiCallback callback) {
  RequiredSettings settings;
  const std::string pub_key = settings(kTopicPubKey);
  const std::string sign_key = settings(kTopicSignKey);
  if (settings.missing(result->header)) return complete(callback, *result);
  RequestParams params;
  params.add("client_id", client_id()).add("pub_key", pub_key).add("sign_type", "md5");
  params.add_encoded("sign", hex_hmac_md5(params.text(), sign_key, HexCase::lower));
  run_operation(kListTopics, params, result, callback, {}, list_topics_fields());
}

}  // namespace qx::utils
