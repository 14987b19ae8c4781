#pragma once
// Argument lists and option values taken from command-line text.

#include <string>

namespace qx::utils {

// An argument vector made from one text split on blanks, tabs and line ends (no quoting).
class ArgList {
 public:
  ArgList() = default;
  explicit ArgList(const char* command_line);
  ~ArgList();
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;

  // Replaces the list; the new count, 0 for a null or empty text or when storage is short.
  int parse(const char* command_line);
  void release();

  int count = 0;
  char** argv = nullptr;  // count entries and a null one
  bool owned = false;
};

// Every argument followed by one blank; "" for argc <= 0.
std::string join_args(int argc, char** argv);
// The text between start and the next end (or the text's end), trimmed of blanks; "" when start
// does not occur.
std::string extract_between(const std::string& text, const std::string& start, const std::string& end);
// The value after key: blanks and "=" skipped, up to the next delimiter or the end, trailing
// blanks dropped. True with out set when key occurs; false with out untouched otherwise.
bool find_option_value(const char* text, const char* key, const char* delimiter, std::string& out);
// text without leading and trailing runs of c.
std::string trim_char(const char* text, char c);

}  // namespace qx::utils
