#pragma once
// What the bullet-comment operations hand their callbacks: plain structures, without a result
// header, that live only as long as the callback runs.

#include <cstdint>
#include <string>

// One bullet comment. Texts as the reply spells them (a null is the text "null"); numbers 0 unless
// their whole text is a decimal integer.
struct danmu_item {
  std::string caller_tag;  // the list operation's first argument
  std::string id;
  std::string iid;
  std::string uid;
  int64_t playat = 0;
  int64_t likes = 0;
  int64_t mat = 0;
  std::string content;
  // From the comment's "propertis" text, itself JSON.
  int64_t size = 0;
  int64_t pos = 0;
  int64_t color = 0;
  int64_t alpha = 0;
};

// A viewer's bullet-comment settings.
struct danmu_profile {
  bool danmu_enable = false;
  bool danmu_hidden = false;
  bool user_shut_up = false;
  int context = 0;  // the operation's argument, passed through
};
