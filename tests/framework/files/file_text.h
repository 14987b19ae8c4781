#pragma once
// Whole-file text for the file tests, read and written with the standard streams (not with the
// code under test).

#include <fstream>
#include <sstream>
#include <string>

namespace palvo::test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace palvo::test
