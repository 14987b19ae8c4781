#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/safe_convert.h"
#include "webapi/catalog/channel_feed_operations.h"
#include "webapi/core/record_binder.h"

namespace qx::utils {
namespace {

constexpr OperationSpec kChannelFilters{HttpMethod::get, kClientConfigHost, "/filter/", false,
                                        ReadFailure::drop_cached, Tries::fixed_3_5};

using FilterValues = std::vector<oa_channel_filter_info_list_item>;

enum class ValueKind {
  object,        // elements are objects: "id" and "name"
  named_object,  // the same, but an element without a "name" (or a null one) is skipped
  positional,    // elements are the names; the id is the 1-based position
};

// A filter array of the reply: its key (also the member it fills), its code and its kind.
struct FilterArray {
  const char* key;
  const char* code;
  ValueKind kind;
};

constexpr FilterArray kShowlistGenre{"showlist_genre", "g", ValueKind::object};
constexpr FilterArray kShowlistQuality{"showlist_quality", "q", ValueKind::object};
constexpr FilterArray kArea{"area", "a", ValueKind::positional};
constexpr FilterArray kGenre{"genre", "g", ValueKind::positional};
constexpr FilterArray kReleaseYear{"releaseyear", "r", ValueKind::named_object};
constexpr FilterArray kUpdateStatus{"updatestatus", "u", ValueKind::object};
constexpr FilterArray kPayType{"paytype", "pt", ValueKind::object};
constexpr FilterArray kVideoFilter{"video_filter", "sl", ValueKind::object};
constexpr FilterArray kProduction{"production", "pr", ValueKind::positional};
constexpr FilterArray kHot{"hot", "h", ValueKind::positional};
constexpr FilterArray kSingerType{"singertype", "sg", ValueKind::positional};
constexpr FilterArray kMvType{"mvtype", "mt", ValueKind::positional};
constexpr FilterArray kLanguage{"language", "lg", ValueKind::positional};
constexpr FilterArray kAnimeAge{"animeage", "ag", ValueKind::object};

// Appends the values of one filter array; only an array with elements is read.
void read_filter_values(const Json::Value& root, const FilterArray& filter, FilterValues& out) {
  const Json::Value& values = member_of(root, filter.key);
  if (!admits(values, When::nonempty_array)) return;
  for (Json::ArrayIndex i = 0; i < values.size(); ++i) {
    const Json::Value& value = values[i];
    oa_channel_filter_info_list_item item;
    item.code = filter.code;
    if (filter.kind == ValueKind::positional) {
      item.id = std::to_string(i + 1);
      read_text(value, item.name);
      item.flag = false;
    } else {
      // A null element reads as one without members; anything else but an object fails here.
      if (filter.kind == ValueKind::named_object && member_of(value, "name").isNull()) continue;
      read_text(member_of(value, "id"), item.id);
      read_text(member_of(value, "name"), item.name);
    }
    out.push_back(std::move(item));
  }
}

// One filter array of a descriptor class and the member it fills.
template <class Descriptor>
struct Filter {
  const FilterArray* array;
  FilterValues Descriptor::*member;
};

using DescriptorReading = std::function<std::unique_ptr<showlist_channel_info>(const Json::Value& root, int id)>;

// A new descriptor of class D for channel `id`: its name, its flag, then its filter arrays in order.
template <class D>
DescriptorReading reading(const char* type_flag, std::vector<Filter<D>> filters) {
  return [type_flag, filters = std::move(filters)](const Json::Value& root, int id) {
    auto descriptor = std::make_unique<D>();
    descriptor->id = id;
    read_text(member_of(root, "name"), descriptor->name);
    descriptor->type_flag = type_flag;
    for (const Filter<D>& filter : filters) read_filter_values(root, *filter.array, (*descriptor).*filter.member);
    return std::unique_ptr<showlist_channel_info>(std::move(descriptor));
  };
}

// The channels the client knows: their ids, and how each one's descriptor is read.
struct ChannelKind {
  std::vector<int> ids;
  DescriptorReading read;
};

const std::vector<ChannelKind>& channel_kinds() {
  using Showlist = showlist_channel_info;
  using Olist = olist_channel_info;
  using Documentary = channel_documentary_info;
  using Education = channel_education_info;
  using News = channel_news_info;
  using Music = channel_music_info;
  using Animation = channel_annimation_info;
  static const std::vector<ChannelKind> kinds = {
      {{84},
       reading<Documentary>("0", {{&kVideoFilter, &Documentary::video_filter},
                                  {&kShowlistGenre, &Documentary::showlist_genre},
                                  {&kShowlistQuality, &Documentary::showlist_quality},
                                  {&kArea, &Documentary::area},
                                  {&kGenre, &Documentary::genre},
                                  {&kProduction, &Documentary::production},
                                  {&kHot, &Documentary::hot}})},
      {{85, 96, 97, 212},
       reading<Olist>("0", {{&kReleaseYear, &Olist::releaseyear},
                            {&kArea, &Olist::area},
                            {&kGenre, &Olist::genre},
                            {&kUpdateStatus, &Olist::updatestatus},
                            {&kPayType, &Olist::paytype}})},
      {{86, 88, 89, 90, 94, 98, 99, 103, 104, 105, 174},
       reading<Showlist>("1", {{&kShowlistGenre, &Showlist::showlist_genre},
                               {&kShowlistQuality, &Showlist::showlist_quality}})},
      {{87},
       reading<Education>("0", {{&kVideoFilter, &Education::video_filter},
                                {&kShowlistGenre, &Education::showlist_genre},
                                {&kShowlistQuality, &Education::showlist_quality},
                                {&kGenre, &Education::genre},
                                {&kProduction, &Education::production}})},
      {{91},
       reading<News>("1", {{&kReleaseYear, &News::releaseyear},
                           {&kVideoFilter, &News::video_filter},
                           {&kShowlistGenre, &News::showlist_genre},
                           {&kShowlistQuality, &News::showlist_quality},
                           {&kArea, &News::area},
                           {&kGenre, &News::genre}})},
      {{95},
       reading<Music>("0", {{&kReleaseYear, &Music::releaseyear},
                            {&kVideoFilter, &Music::video_filter},
                            {&kShowlistGenre, &Music::showlist_genre},
                            {&kShowlistQuality, &Music::showlist_quality},
                            {&kArea, &Music::area},
                            {&kGenre, &Music::genre},
                            {&kSingerType, &Music::singertype},
                            {&kMvType, &Music::mvtype},
                            {&kLanguage, &Music::language}})},
      {{100, 101},
       reading<Animation>("0", {{&kReleaseYear, &Animation::releaseyear},
                                {&kArea, &Animation::area},
                                {&kGenre, &Animation::genre},
                                {&kUpdateStatus, &Animation::updatestatus},
                                {&kPayType, &Animation::paytype},
                                {&kAnimeAge, &Animation::animeage}})},
      {{102, 171, 172, 175, 176}, reading<Showlist>("1", {{&kShowlistQuality, &Showlist::showlist_quality}})},
  };
  return kinds;
}

const ChannelKind* channel_kind(int id) {
  for (const ChannelKind& kind : channel_kinds())
    if (std::find(kind.ids.begin(), kind.ids.end(), id) != kind.ids.end()) return &kind;
  return nullptr;
}

void read_channel_filters(const Json::Value& root, oa_channel_filter_info_list& record) {
  unsigned version = 0;  // checked, not kept
  read_uint(member_of(root, "version"), version);
  int id = 0;
  read_int(member_of(root, "id"), id);
  const ChannelKind* kind = channel_kind(id);
  if (kind == nullptr) return;
  std::unique_ptr<showlist_channel_info> descriptor = kind->read(root, id);
  // The first descriptor of a channel stays; a later one is freed here.
  if (record.channels.emplace(id, descriptor.get()).second) descriptor.release();
}

}  // namespace

void ChannelFeedOperations::openapi_channel_filter_info_list(int version, oa_channel_filter_info_list* result,
                                                             OpenApiCallback callback) {
  perform_operation(kChannelFilters, RequestParams(), result->header,
                    [result](const Json::Value& root) { read_channel_filters(root, *result); },
                    RequestOptions().tail(to_string_or_empty<int>(version)));
  complete(callback, result);
}

}  // namespace qx::utils
