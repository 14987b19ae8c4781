#pragma once
// A small reader over a parsed JSON tree: parse a reply, descend to an array or object, step
// through its children, and read typed values that never throw (missing or unconvertible
// values give false, 0 or ""). Every leaf is text as the reply spells it (true, 12.50, null).
// Not copied; one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace qx::utils {

class JsonTreeReader {
 public:
  JsonTreeReader() = default;
  JsonTreeReader(const JsonTreeReader&) = delete;
  JsonTreeReader& operator=(const JsonTreeReader&) = delete;

  // Replaces the document; false for an empty text or one that is not JSON (the previous
  // document stays then). Documents nested deeper than kMaxDepth are refused.
  bool parse(const std::string& text);
  // Descends from the root through each segment in turn (a segment may itself be a "."-path)
  // and stands on the first child of the node reached. False for an empty path, a missing
  // segment or a node without children.
  bool descend(const std::vector<std::string>& path);
  // Steps to the next child; false at the end, and whenever it stands on no child.
  bool next();

  // Values at a "."-path below the root.
  bool get_bool(const std::string& path) const;
  int get_int(const std::string& path) const;
  int64_t get_int64(const std::string& path) const;
  // The text at a "."-path below the child it stands on; "" when it stands on none.
  std::string get_string(const std::string& path) const;

  static constexpr int kMaxDepth = 512;

 private:
  using Tree = boost::property_tree::ptree;

  Tree root_;
  Tree current_;
  Tree::const_iterator child_;
  // Whether child_ stands on a child of current_.
  bool on_child_ = false;
};

}  // namespace qx::utils
