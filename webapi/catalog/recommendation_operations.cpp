#include "webapi/catalog/catalog_operations.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kPersonalPackedList{HttpMethod::get, kRecommendHost, "/personal/packed/list.json", false};
constexpr OperationSpec kFindPackedList{HttpMethod::get, kRecommendHost, "/find/packed/list.json", false};
constexpr OperationSpec kPmoviePackedList{HttpMethod::get, kRecommendHost, "/pmovie/packed/list.json", false};
constexpr OperationSpec kVideoPackedList{HttpMethod::get, kRecommendHost, "/video/packed/list.json", false};
constexpr OperationSpec kShowPackedList{HttpMethod::get, kRecommendHost, "/show/packed/list.json", false};
// The client id goes first, but the one of client_id_marked.
constexpr OperationSpec kSchemasDecode{HttpMethod::get, kWebApiHost, "/v2/schemas/decode.json", false};

// The personal and the find lists ask alike; the find list adds "stime=0" before the picture size.
RequestParams personal_params(const std::string& device_id, const std::string& pg, const std::string& module,
                              const std::string& pl, const std::string& uid, const std::string& picSize,
                              bool find) {
  RequestParams params;
  params.add("guid", device_id).add_if_not_empty("uid", uid).add("apptype", "2");
  params.add("pg", pg).add("module", module).add("pl", pl).add_if(find, "stime", "0");
  params.add("picSize", picSize);
  return params;
}

// The video and the show lists ask alike, the show list with its decoded show id.
RequestParams related_params(const oa_video_packed_list_param& param, const std::string& sid) {
  RequestParams params;
  params.add("guid", param.guid).add_if_not_empty("uid", param.uid).add_if(!param.sid.empty(), "sid", sid);
  params.add_if_not_empty("cate", param.cate).add_if(param.atrEnable, "atrEnable", "true");
  params.add("apptype", param.apptype).add("vid", param.vid).add("site", param.site).add("pg", param.pg);
  params.add("module", param.module).add("pl", param.pl).add_if_not_empty("needTags", param.needTags);
  return params;
}

// "total", then each element of an "ids" array, or each member value of an "ids" object in name
// order; anything else under "ids" gives no item.
void read_decoded_ids(const Json::Value& root, oa_schemas_decode& record) {
  read_text(member_of(root, "total"), record.total);
  const Json::Value& ids = member_of(root, "ids");
  if (!ids.isArray() && !ids.isObject()) return;
  for (const Json::Value& value : ids) {
    oa_schemas_decode_item item;
    read_record(value, item);
    record.ids.push_back(std::move(item));
  }
}

}  // namespace

void CatalogOperations::openapi_personal_packed_list(const std::string& pg, const std::string& module,
                                                     const std::string& pl, oa_personal_packed_list* result,
                                                     OpenApiCallback callback, const std::string& uid,
                                                     const std::string& picSize) {
  run_operation(kPersonalPackedList, personal_params(device_id(), pg, module, pl, uid, picSize, false), result,
                callback, {}, personal_packed_list_fields());
}

void CatalogOperations::openapi_find_packed_list(const std::string& pg, const std::string& module,
                                                 const std::string& pl, oa_personal_packed_list* result,
                                                 OpenApiCallback callback, const std::string& uid,
                                                 const std::string& picSize) {
  run_operation(kFindPackedList, personal_params(device_id(), pg, module, pl, uid, picSize, true), result, callback,
                {}, find_packed_list_fields());
}

void CatalogOperations::openapi_pmovie_packed_list(const std::string& apptype, const std::string& pl,
                                                   const std::string& uid, const std::string& pg,
                                                   const std::string& module, const std::string& pn,
                                                   oa_pmovie_packed_list* result, OpenApiCallback callback,
                                                   const std::string& picSize) {
  run_operation(kPmoviePackedList,
                RequestParams()
                    .add_if_not_empty("uid", uid)
                    .add("apptype", apptype)
                    .add("pg", pg)
                    .add("pn", pn)
                    .add("module", module)
                    .add("pl", pl)
                    .add("picSize", picSize),
                result, callback);
}

void CatalogOperations::openapi_video_packed_list(const oa_video_packed_list_param& param,
                                                  oa_video_packed_list* result, OpenApiCallback callback) {
  run_operation(kVideoPackedList, related_params(param, param.sid), result, callback, {}, video_packed_list_fields());
}

void CatalogOperations::openapi_show_packed_list(const oa_video_packed_list_param& param,
                                                 oa_video_packed_list* result, OpenApiCallback callback) {
  std::string sid = param.sid;
  if (!sid.empty()) {
    // Only what was decoded counts, not the decoding's code: a reading that failed after the first
    // item still names the show.
    oa_schemas_decode decoded;
    openapi_schemas_decode(param.sid, &decoded, "show");
    if (!decoded.ids.empty()) sid = decoded.ids.front().id;
  }
  run_operation(kShowPackedList, related_params(param, sid), result, callback, {}, show_packed_list_fields());
}

void CatalogOperations::openapi_schemas_decode(const std::string& ids, oa_schemas_decode* result,
                                               const std::string& type) {
  RequiredSettings settings;
  const std::string secret = settings(kClientSecret);
  if (settings.missing(result->header)) return;
  RequestParams params;
  params.add("client_id", client_id_marked()).add("client_secret", secret).add("type", type).add("ids", ids);
  perform_operation(kSchemasDecode, params, result->header,
                    [result](const Json::Value& root) { read_decoded_ids(root, *result); });
}

}  // namespace qx::utils
