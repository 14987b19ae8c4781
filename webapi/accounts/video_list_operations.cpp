#include "framework/text/text_convert.h"
#include "net/api_reply.h"
#include "webapi/accounts/account_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kVideosByMe{HttpMethod::get, kWebApiHost, "/v2/videos/by_me.json"};
constexpr OperationSpec kVideosFavoriteByMe{HttpMethod::get, kWebApiHost, "/v2/videos/favorite/by_me.json"};
constexpr OperationSpec kVideosByCategory{HttpMethod::get, kWebApiHost, "/v2/videos/by_category.json"};
constexpr OperationSpec kVideosByUser{HttpMethod::get, kWebApiHost, "/v2/videos/by_user.json"};
constexpr OperationSpec kVideosDvd{HttpMethod::get, kWebApiHost, "/v2/videos/dvd.json", false};

// The user's own videos: the paging position "last_item" is the text of a JSON document of its
// own. A text that is empty or not JSON reads as null, so its two members come out empty; any
// other kind than an object or null, and a text nested too deeply to parse, fails like a value of
// the reply.
void read_videos_by_me(const Json::Value& root, oa_videos_by_me& record) {
  using R = oa_videos_by_me;
  std::string position_text;
  read_text(member_of(root, "last_item"), position_text);
  Json::Value position;
  if (!parse_reply_json(position_text, position)) position = Json::Value();
  read_fields(root, record,
              std::make_tuple(field("total", &R::total), field("count", &R::count), field("page", &R::page)));
  read_fields(position, record, std::make_tuple(field("sort_value", &R::sort_value), field("id", &R::id)));
  read_fields(root, record, std::make_tuple(list("videos", &R::videos)));
}

// Escaped here, with the dot escaped too; sent as they are.
std::string dvd_escaped(const std::string& value) {
  return url_encode(value, false);
}

}  // namespace

void AccountOperations::openapi_videos_by_me(const std::string& access_token, oa_videos_by_me* result,
                                             const std::string& last_item, OpenApiCallback callback,
                                             const std::string& orderby, const std::string& state, int page,
                                             int count) {
  run_operation(kVideosByMe,
                RequestParams()
                    .add("access_token", access_token)
                    .add("state", state)
                    .add("orderby", orderby)
                    .add("page", page)
                    .add("count", count)
                    .add_if_not_empty("last_item", last_item),
                result, callback, {}, &read_videos_by_me);
}

void AccountOperations::openapi_videos_favorite_by_me(const std::string& access_token, oa_videos_favorite_by_me* result,
                                                      OpenApiCallback callback, const std::string& page,
                                                      const std::string& count) {
  run_operation(kVideosFavoriteByMe,
                RequestParams().add("access_token", access_token).add("page", page).add("count", count), result,
                callback);
}

void AccountOperations::openapi_videos_by_category(const std::string& category, const std::string& period,
                                                   const std::string& orderby, oa_videos_by_category* result,
                                                   OpenApiCallback callback, const std::string& page,
                                                   const std::string& count) {
  oa_videos_by_category_param param;
  param.category = category;
  param.period = period;
  param.orderby = orderby;
  param.page = page;
  param.count = count;
  openapi_videos_by_category(param, result, std::move(callback));
}

void AccountOperations::openapi_videos_by_category(const oa_videos_by_category_param& param,
                                                   oa_videos_by_category* result, OpenApiCallback callback) {
  run_operation(kVideosByCategory,
                RequestParams()
                    .add_if_not_empty("category", param.category)
                    .add_if_not_empty("genre", param.genre)
                    .add_if_not_empty("period", param.period)
                    .add_if_not_empty("orderby", param.orderby)
                    .add_if_not_empty("page", param.page)
                    .add_if_not_empty("count", param.count),
                result, callback);
}

void AccountOperations::openapi_videos_by_user(oa_videos_by_user* result, OpenApiCallback callback,
                                               const std::string& user_id, const std::string& user_name,
                                               const std::string& orderby, const std::string& state, int page,
                                               int count) {
  run_operation(kVideosByUser,
                RequestParams()
                    .add_if_not_empty("user_id", user_id)
                    .add_if_not_empty("user_name", user_name)
                    .add("state", state)
                    .add("orderby", orderby)
                    .add("page", page)
                    .add("count", count),
                result, callback);
}

void AccountOperations::openapi_videos_dvd(const oa_videos_dvd_param& param, oa_videos_dvd* result,
                                           OpenApiCallback callback) {
  RequestParams params;
  params.add("client_id", param.client_id)
      .add_encoded("category", dvd_escaped(param.category))
      .add("orderby", param.orderby)
      .add("page", param.page)
      .add("count", param.count)
      .add_if_not_empty("area", param.area)
      .add_if_not_empty("tags", param.tags);
  if (!param.mv_singer.empty()) params.add_encoded("mv_singer", dvd_escaped(param.mv_singer));
  run_operation(kVideosDvd, params, result, callback);
}

}  // namespace qx::utils
