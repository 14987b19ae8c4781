#include "framework/text/command_line.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/text/text_helpers.h"

namespace qx::utils {

ArgList::ArgList(const char* command_line) { parse(command_line); }

ArgList::~ArgList() { release(); }

int ArgList::parse(const char* command_line) {
  release();
  if (command_line == nullptr) return 0;
  std::vector<std::string> pieces;
  split(command_line, pieces, " \t\r\n");
  if (pieces.empty()) return 0;
  argv = static_cast<char**>(std::calloc(pieces.size() + 1, sizeof(char*)));
  if (argv == nullptr) return 0;
  owned = true;
  for (size_t i = 0; i < pieces.size(); ++i) {
    argv[i] = ::strdup(pieces[i].c_str());
    if (argv[i] == nullptr) {
      release();
      return 0;
    }
  }
  count = static_cast<int>(pieces.size());
  return count;
}

void ArgList::release() {
  if (owned && argv != nullptr) {
    for (char** entry = argv; *entry != nullptr; ++entry) std::free(*entry);
    std::free(argv);
  }
  argv = nullptr;
  count = 0;
  owned = false;
}

std::string join_args(int argc, char** argv) {
  std::string joined;
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) joined += argv[i];
    joined += ' ';
  }
  return joined;
}

std::string extract_between(const std::string& text, const std::string& start, const std::string& end) {
  size_t begin = text.find(start);
  if (begin == std::string::npos) return std::string();
  begin += start.size();
  size_t stop = end.empty() ? std::string::npos : text.find(end, begin);
  std::string value = text.substr(begin, stop == std::string::npos ? std::string::npos : stop - begin);
  size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return value;  // only blanks: as it stands
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

bool find_option_value(const char* text, const char* key, const char* delimiter, std::string& out) {
  if (text == nullptr || key == nullptr || key[0] == '\0') return false;
  const char* found = std::strstr(text, key);
  if (found == nullptr) return false;
  const char* after_key = found + std::strlen(key);
  const char* begin = after_key;
  while (*begin == ' ' || *begin == '=') ++begin;
  const char* end = delimiter != nullptr && delimiter[0] != '\0' ? std::strstr(after_key, delimiter) : nullptr;
  if (end == nullptr) end = after_key + std::strlen(after_key);
  while (end > begin && end[-1] == ' ') --end;
  out = end > begin ? std::string(begin, end) : std::string();
  return true;
}

std::string trim_char(const char* text, char c) {
  if (text == nullptr) return std::string();
  const char* begin = text;
  while (*begin != '\0' && *begin == c) ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && end[-1] == c) --end;
  return std::string(begin, end);
}

}  // namespace qx::utils
