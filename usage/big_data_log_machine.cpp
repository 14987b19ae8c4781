// The machine values of the usage reporter, from the kernel and the X server.

#include <sys/sysinfo.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "framework/identity/device_identity.h"
#include "usage/big_data_log.h"
#include "platform/x11/x_display.h"

namespace {

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string big_data_Log::cpu_name() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || trim(line.substr(0, colon)) != "model name") continue;
    const std::string name = trim(line.substr(colon + 1));
    return name.empty() ? "0" : name;
  }
  return "0";
}

std::string big_data_Log::memory_size() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return "0";
  const uint64_t bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  return std::to_string(bytes / (1024 * 1024));
}

std::string big_data_Log::mac_hex() {
  uint8_t mac[6] = {};
  qx::utils::get_mac_address(mac, 0);
  char text[13];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::pair<int, int> big_data_Log::screen_size() {
  qx::platform::x11::XDisplay display;
  if (!display) return {0, 0};
  const int screen = DefaultScreen(display.get());
  return {DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)};
}
