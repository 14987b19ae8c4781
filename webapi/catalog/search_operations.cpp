#include "framework/text/text_convert.h"
#include "webapi/catalog/catalog_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kKeywordComplete{HttpMethod::get, kWebApiHost, "/v2/searches/keyword/complete.json"};
// The two schemas are the bare URL, which is also their cache key.
constexpr OperationSpec kVideoCategory{HttpMethod::get, kWebApiHost, "/v2/schemas/video/category.json", false};
constexpr OperationSpec kPlaylistCategory{HttpMethod::get, kWebApiHost, "/v2/schemas/playlist/category.json", false};
constexpr OperationSpec kSensitiveMatch{HttpMethod::get, kWebApiHost, "/v2/schemas/sensitive/match.json"};
constexpr OperationSpec kShowAddressUnite{HttpMethod::get, kWebApiHost, "/v2/searches/show/address_unite.json"};
constexpr OperationSpec kSearchesDirect{HttpMethod::get, kWebApiHost, "/v2/searches/direct.json"};

// The first element of an array, or the member of an object whose name comes first in byte order.
// Anything else (null, [], {}, a plain value) has none, and the reply does not fit.
const Json::Value& first_member(const Json::Value& value) {
  if (value.isArray() && !value.empty()) return value[0];
  if (value.isObject() && !value.empty()) return *value.begin();
  throw ReplyShapeError("first member");
}

}  // namespace

void CatalogOperations::openapi_searches_keyword_complete(const std::string& keyword,
                                                          oa_searches_keyword_complete* result,
                                                          OpenApiCallback callback) {
  run_operation(kKeywordComplete, RequestParams().add("keyword", keyword), result, callback);
}

void CatalogOperations::openapi_schemas_video_category(oa_schemas_video_category* result, OpenApiCallback callback) {
  run_operation(kVideoCategory, RequestParams(), result, callback);
}

void CatalogOperations::openapi_schemas_playlist_category(oa_schemas_playlist_category* result,
                                                          OpenApiCallback callback) {
  run_operation(kPlaylistCategory, RequestParams(), result, callback);
}

void CatalogOperations::openapi_schemas_sensitive_match(const std::string& text, oa_schemas_sensitive_match* result,
                                                        OpenApiCallback callback) {
  // Every byte but letters, digits, "_" and "-" escaped, the point too.
  run_operation(kSensitiveMatch, RequestParams().add_encoded("text", url_encode(text, false)), result, callback);
}

void CatalogOperations::openapi_searches_show_address_unite(const std::string& programme_id,
                                                            oa_searches_show_address_unite* result,
                                                            OpenApiCallback callback, const std::string& source_site,
                                                            const std::string& type) {
  RequestParams params;
  params.add("progammeId", programme_id).add_if_not_empty("source_site", source_site).add_if_not_empty("type", type);
  using R = oa_searches_show_address_unite;
  run_operation(kShowAddressUnite, params, result, callback, {}, [&programme_id](const Json::Value& root, R& record) {
    record.programme_id = programme_id;
    read_fields(root, record, std::make_tuple(list(programme_id.c_str(), &R::list)));
  });
}

void CatalogOperations::openapi_searches_direct(const std::string& id, oa_searches_direct* result,
                                                OpenApiCallback callback, const std::string& type) {
  RequestParams params;
  params.add("id", id).add("type", type).add("device", "2").add("isApple", "2");
  run_operation(kSearchesDirect, params, result, callback, {}, [](const Json::Value& root, oa_searches_direct& record) {
    read_record(first_member(first_member(root)), record);
  });
}

}  // namespace qx::utils
