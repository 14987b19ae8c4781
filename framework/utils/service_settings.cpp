#include "framework/utils/service_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

namespace qx::utils {
namespace {

struct Settings {
  std::mutex lock;
  std::optional<std::map<std::string, std::string>> values;
};

Settings& settings() {
  static Settings* instance = new Settings;  // read by threads that may outlive static destruction
  return *instance;
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::map<std::string, std::string> read_file(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::string text = trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    values[trim(text.substr(0, equals))] = trim(text.substr(equals + 1));
  }
  return values;
}

}  // namespace

std::string service_settings_path() {
  if (const char* file = std::getenv("PALVO_SERVICES_FILE"); file != nullptr && *file != '\0') return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
    return std::string(config) + "/palvo/services.ini";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/palvo/services.ini";
}

std::string service_setting(const std::string& key, const std::string& default_value) {
  Settings& s = settings();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.values) s.values = read_file(service_settings_path());
  auto it = s.values->find(key);
  return it == s.values->end() ? default_value : it->second;
}

void reload_service_settings() {
  Settings& s = settings();
  std::lock_guard<std::mutex> guard(s.lock);
  s.values.reset();
}

}  // namespace qx::utils
