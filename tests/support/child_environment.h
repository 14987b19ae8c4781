#pragma once
// The environment a test hands a program it starts: this process's own with some variables set
// or removed for that program alone, so that the test process's own stays as it is.

#include <string>
#include <vector>

extern char** environ;

namespace palvo::test {

// This process's environment with `changes`: "NAME=value" sets NAME, "NAME" alone removes it.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string name = name_of(*e);
    bool changed = false;
    for (const std::string& change : changes) changed = changed || name_of(change) == name;
    if (!changed) environment.emplace_back(*e);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) environment.push_back(change);
  return environment;
}

// `environment` as execve and posix_spawn take it: it must outlive the pointers.
inline std::vector<char*> environment_pointers(std::vector<std::string>& environment) {
  std::vector<char*> pointers;
  for (std::string& entry : environment) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace palvo::test
