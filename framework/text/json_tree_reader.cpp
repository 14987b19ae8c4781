#include "framework/text/json_tree_reader.h"

#include <sstream>

#include <boost/optional.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "framework/common/debug_trace.h"

namespace qx::utils {

namespace {

using Tree = boost::property_tree::ptree;

Tree::path_type dotted(const std::string& path) { return Tree::path_type(path, '.'); }

// The parser recurses once per level and so does the tree's destruction: a reply nested deeper
// than any real one is refused before either runs.
bool nesting_within(const std::string& text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The tree's own errors (a path or a value it cannot read) are what the reader's failures mean;
// anything else thrown (memory running out) is traced before it becomes the same failure.
void trace_unexpected(const char* where) {
  debug_trace("JsonTreeReader::%s failed: %s\n", where, current_exception_text().c_str());
}

template <typename T>
T value_at(const Tree& tree, const std::string& path, T fallback) {
  try {
    const boost::optional<const Tree&> child = tree.get_child_optional(dotted(path));
    if (!child) return fallback;
    const boost::optional<T> value = child->get_value_optional<T>();
    return value ? *value : fallback;
  } catch (const boost::property_tree::ptree_error&) {
    return fallback;
  } catch (...) {
    trace_unexpected("reading a value");
    return fallback;
  }
}

}  // namespace

bool JsonTreeReader::parse(const std::string& text) {
  if (text.empty() || !nesting_within(text, kMaxDepth)) return false;
  try {
    std::istringstream stream(text);
    Tree parsed;
    boost::property_tree::read_json(stream, parsed);
    root_.swap(parsed);
    return true;
  } catch (const boost::property_tree::ptree_error&) {
    return false;  // not JSON
  } catch (...) {
    trace_unexpected("parse");
    return false;
  }
}

bool JsonTreeReader::descend(const std::vector<std::string>& path) {
  on_child_ = false;
  if (path.empty()) return false;
  try {
    const Tree* node = &root_;
    for (const std::string& segment : path) node = &node->get_child(dotted(segment));
    current_ = *node;
  } catch (const boost::property_tree::ptree_error&) {
    return false;  // a missing segment
  } catch (...) {
    trace_unexpected("descend");
    return false;
  }
  child_ = current_.begin();
  on_child_ = child_ != current_.end();
  return on_child_;
}

bool JsonTreeReader::next() {
  if (!on_child_) return false;
  ++child_;
  on_child_ = child_ != current_.end();
  return on_child_;
}

bool JsonTreeReader::get_bool(const std::string& path) const { return value_at<bool>(root_, path, false); }

int JsonTreeReader::get_int(const std::string& path) const { return value_at<int>(root_, path, 0); }

int64_t JsonTreeReader::get_int64(const std::string& path) const { return value_at<int64_t>(root_, path, 0); }

std::string JsonTreeReader::get_string(const std::string& path) const {
  if (!on_child_) return std::string();
  return value_at<std::string>(child_->second, path, std::string());
}

}  // namespace qx::utils
