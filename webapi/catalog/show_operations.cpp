#include "framework/text/text_convert.h"
#include "webapi/catalog/catalog_operations.h"
#include "webapi/core/record_binder.h"

void read_show_attr(const Json::Value& attr, oa_shows_show_attr& out) {
  using namespace qx::utils;
  using R = oa_shows_show_attr;
  read_fields(attr, out, std::make_tuple(list("director", &R::director)));
  // A show without performers names its hosts in their place.
  const char* performers = size_of(member_of(attr, "performer")) != 0 ? "performer" : "host";
  read_fields(attr, out, std::make_tuple(list(performers, &R::performer), list("voice", &R::voice)));
}

namespace qx::utils {
namespace {

constexpr OperationSpec kShowsShow{HttpMethod::get, kWebApiHost, "/v2/shows/show.json"};
// The request record's client id goes first in place of the client's own.
constexpr OperationSpec kShowsVideos{HttpMethod::get, kWebApiHost, "/v2/shows/videos.json", false};
constexpr OperationSpec kShowsByCategory{HttpMethod::get, kWebApiHost, "/v2/shows/by_category.json"};

}  // namespace

void CatalogOperations::openapi_shows_show(const std::string& show_id, const std::string& ext, oa_shows_show* result,
                                           OpenApiCallback callback, const bool& use_cache) {
  run_operation(kShowsShow, RequestParams().add("show_id", show_id).add_if_not_empty("ext", ext), result, callback,
                RequestOptions().cached(use_cache));
}

void CatalogOperations::openapi_shows_videos(const oa_shows_videos_param& param, oa_shows_videos* result,
                                             OpenApiCallback callback, const bool& use_cache) {
  RequestParams params;
  params.add("client_id", param.client_id).add("show_id", param.show_id);
  // The video type goes out escaped points and all.
  if (!param.show_videotype.empty()) params.add_encoded("show_videotype", url_encode(param.show_videotype, false));
  params.add_if_not_empty("show_videostage", param.show_videostage).add_if_not_empty("audiolang", param.audiolang);
  params.add("orderby", param.orderby).add_if(!param.page_optional || !param.page.empty(), "page", param.page);
  params.add("count", param.count);
  run_operation(kShowsVideos, params, result, callback, RequestOptions().cached(use_cache));
}

void CatalogOperations::openapi_shows_by_category(const std::string& category, const std::string& orderby,
                                                  oa_shows_by_category* result, OpenApiCallback callback,
                                                  const std::string& page, const std::string& count,
                                                  const std::string& area) {
  run_operation(kShowsByCategory,
                RequestParams()
                    .add_if_not_empty("category", category)
                    .add_if_not_empty("area", area)
                    .add_if_not_empty("orderby", orderby)
                    .add_if_not_empty("page", page)
                    .add_if_not_empty("count", count),
                result, callback);
}

void CatalogOperations::openapi_shows_by_category(const oa_shows_by_category_param& param,
                                                  oa_shows_by_category* result, OpenApiCallback callback,
                                                  const bool& use_cache) {
  run_operation(kShowsByCategory,
                RequestParams()
                    .add_if_not_empty("category", param.category)
                    .add_if_not_empty("genre", param.genre)
                    .add_if_not_empty("area", param.area)
                    .add_if_not_empty("release_year", param.release_year)
                    .add_if_not_empty("paid", param.paid)
                    .add_if_not_empty("orderby", param.orderby)
                    .add_if_not_empty("hasvideotype", param.hasvideotype)
                    .add_if_not_empty("page", param.page)
                    .add_if_not_empty("count", param.count),
                result, callback, RequestOptions().cached(use_cache));
}

}  // namespace qx::utils
