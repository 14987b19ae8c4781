#include "framework/settings/service_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "framework/common/debug_trace.h"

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
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  bool first = true;
  for (std::string line; std::getline(in, line); first = false) {
    if (first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) line.erase(0, kByteOrderMark.size());
    std::string text = trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    values[trim(text.substr(0, equals))] = trim(text.substr(equals + 1));
  }
  return values;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_name_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// Dot-separated labels of letters, digits and hyphens; a dotted IPv4 address is one of these.
bool is_host_name(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  size_t label = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (label == 0 || label > 63 || text[i - 1] == '-' || text[i - label] == '-') return false;
      label = 0;
    } else if (is_name_char(text[i])) {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

bool is_bracketed_ipv6(const std::string& text) {
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  size_t colons = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') ++colons;
    else if (!is_hex_digit(c) && c != '.') return false;
  }
  return colons >= 2;
}

bool is_port(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  const long port = std::strtol(text.c_str(), nullptr, 10);
  return port >= 1 && port <= 65535;
}

}  // namespace

bool is_host_and_port(const std::string& text) {
  const size_t bracket = text.rfind(']');
  const size_t colon = text.rfind(':');
  const bool has_port = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  const std::string host = has_port ? text.substr(0, colon) : text;
  if (has_port && !is_port(text.substr(colon + 1))) return false;
  return is_host_name(host) || is_bracketed_ipv6(host);
}

std::string service_host_setting(const std::string& key, const std::string& default_value) {
  std::string value = service_setting(key, default_value);
  if (is_host_and_port(value)) return value;
  debug_trace("PALVO::Services::the setting %s is not host[:port]; its default is used\n", key.c_str());
  return default_value;
}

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
