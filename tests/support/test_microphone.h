#pragma once
// The test sound server's microphone (scripts/test-services.sh): the source "mic", remapped from
// the monitor of the null sink "micsink". Tests and benchmarks take it away to see a source fail.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace palvo::test {

// The module id of the microphone's remap module, or "" when it is not loaded.
inline std::string microphone_module() {
  FILE* list = ::popen("pactl list short modules", "r");
  if (list == nullptr) return std::string();
  std::string id;
  char line[1024];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    const std::string text(line);
    if (text.find("module-remap-source") != std::string::npos && text.find("source_name=mic") != std::string::npos)
      id = text.substr(0, text.find('\t'));
  }
  ::pclose(list);
  return id.find_first_not_of("0123456789") == std::string::npos ? id : std::string();
}

// Unloads the microphone module `id` (from microphone_module).
inline void remove_microphone(const std::string& id) {
  if (!id.empty()) std::system(("pactl unload-module " + id + " >/dev/null").c_str());
}

// Puts the microphone back as the test services made it, as the default source.
inline void restore_microphone() {
  std::system("pactl load-module module-remap-source master=micsink.monitor source_name=mic >/dev/null");
  std::system("pactl set-default-source mic >/dev/null");
}

}  // namespace palvo::test
