#pragma once
// Records of the searches, schemas, relay searches and topic operations, each with the field list
// it is read by.

#include <string>
#include <tuple>
#include <vector>

#include "net/result_header.h"
#include "webapi/core/record_fields.h"

// One topic.
struct oa_show_recommend_topic_list_item {
  std::string name;
  std::string tid;
  std::string banner;
  std::string desc;
  std::string share_text;
  std::string video_num;
  std::string join_num;
  std::string comment_num;
};

// Topics: the recommended ones, or the signed topic list. The two operations read it differently,
// so each names its own field list.
struct oa_show_recommend_topic_list {
  oa_result_header header;
  int error = 0;
  std::string msg;
  int total = 0;
  int hot_topic_num = 0;
  int join_topic_num = 0;
  std::vector<oa_show_recommend_topic_list_item> topic_list;
};

// The signed topic list's reading: the name from "tname"; an element counts only when it carries
// one (not null); the list only from a non-empty array.
constexpr auto list_topics_fields() {
  using namespace qx::utils;
  using R = oa_show_recommend_topic_list;
  using Item = oa_show_recommend_topic_list_item;
  return std::make_tuple(
      field("error", &R::error), field("msg", &R::msg), field("total", &R::total),
      field("hot_topic_num", &R::hot_topic_num), field("join_topic_num", &R::join_topic_num),
      list("result", &R::topic_list)
          .when(When::nonempty_array)
          .only_with("tname")
          .of(std::make_tuple(field("tname", &Item::name), field("tid", &Item::tid), field("banner", &Item::banner),
                              field("desc", &Item::desc), field("video_num", &Item::video_num),
                              field("join_num", &Item::join_num), field("comment_num", &Item::comment_num))));
}
