#pragma once
// Channel filter descriptors: per catalogue channel, the filters a channel listing offers, and
// the record that collects them by channel id.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/result_header.h"

// One value of a filter.
struct oa_channel_filter_info_list_item {
  std::string id;    // the element's "id" (object filters) or its 1-based position (positional ones)
  std::string name;  // the element's "name", or the element itself
  std::string code;  // the short code of its filter ("g", "q", "a", ...)
  bool flag = true;  // true for object filters, false for positional ones
};

// The filters of a channel. The class depends on the channel; delete through this base.
class showlist_channel_info {
 public:
  virtual ~showlist_channel_info() = default;

  int id = 0;  // the channel id
  std::string name;
  std::string extra;
  std::string type_flag;  // "1" or "0"
  std::vector<oa_channel_filter_info_list_item> showlist_genre;
  std::vector<oa_channel_filter_info_list_item> showlist_quality;
};

class olist_channel_info : public showlist_channel_info {
 public:
  ~olist_channel_info() override = default;

  std::vector<oa_channel_filter_info_list_item> area;
  std::vector<oa_channel_filter_info_list_item> genre;
  std::vector<oa_channel_filter_info_list_item> releaseyear;
  std::vector<oa_channel_filter_info_list_item> updatestatus;
  std::vector<oa_channel_filter_info_list_item> paytype;
};

class channel_documentary_info : public olist_channel_info {
 public:
  ~channel_documentary_info() override = default;

  std::vector<oa_channel_filter_info_list_item> video_filter;
  std::vector<oa_channel_filter_info_list_item> production;
  std::vector<oa_channel_filter_info_list_item> hot;
};

class channel_education_info : public olist_channel_info {
 public:
  ~channel_education_info() override = default;

  std::vector<oa_channel_filter_info_list_item> video_filter;
  std::vector<oa_channel_filter_info_list_item> production;
};

class channel_news_info : public olist_channel_info {
 public:
  ~channel_news_info() override = default;

  std::vector<oa_channel_filter_info_list_item> video_filter;
};

class channel_music_info : public olist_channel_info {
 public:
  ~channel_music_info() override = default;

  std::vector<oa_channel_filter_info_list_item> video_filter;
  std::vector<oa_channel_filter_info_list_item> singertype;
  std::vector<oa_channel_filter_info_list_item> mvtype;
  std::vector<oa_channel_filter_info_list_item> language;
};

class channel_annimation_info : public olist_channel_info {
 public:
  ~channel_annimation_info() override = default;

  std::vector<oa_channel_filter_info_list_item> animeage;
};

// The filters of every channel read so far, by channel id. The record owns the descriptors and
// deletes them when it is destroyed; a caller that erases an entry deletes its descriptor first.
// It cannot be copied (two records would delete the same descriptors); it can be moved.
struct oa_channel_filter_info_list {
  oa_result_header header;
  std::map<int, showlist_channel_info*> channels;

  oa_channel_filter_info_list() = default;
  oa_channel_filter_info_list(const oa_channel_filter_info_list&) = delete;
  oa_channel_filter_info_list& operator=(const oa_channel_filter_info_list&) = delete;
  oa_channel_filter_info_list(oa_channel_filter_info_list&& other) noexcept
      : header(std::move(other.header)), channels(std::exchange(other.channels, {})) {}
  oa_channel_filter_info_list& operator=(oa_channel_filter_info_list&& other) noexcept {
    if (this != &other) {
      delete_channels();
      header = std::move(other.header);
      channels = std::exchange(other.channels, {});
    }
    return *this;
  }
  ~oa_channel_filter_info_list() { delete_channels(); }

 private:
  void delete_channels() {
    for (auto& entry : channels) delete entry.second;
    channels.clear();
  }
};
