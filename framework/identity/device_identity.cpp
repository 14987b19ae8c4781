#include "framework/identity/device_identity.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "framework/identity/peer_block.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "platform/network_adapters.h"
#include "platform/sysfs_text.h"

namespace qx::utils {
namespace {

std::mutex g_root_lock;
std::string g_hardware_root;

std::string hardware_path(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_root_lock);
  return g_hardware_root + path;
}

bool has_description_word(const std::string& description) {
  static const char* const words[] = {"Loopback", "Bluetooth", "Virtual", "Pseudo", "VCD VNC Adapter",
                                      "P.P.P.o.E", "PPPoE", "WAN (PPP/SLIP) Interface"};
  for (const char* word : words) {
    if (description.find(word) != std::string::npos) return true;
  }
  return false;
}

bool never_chosen(const std::vector<uint8_t>& address) {
  static const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
  static const uint8_t reserved[6] = {0x80, 0x00, 0x60, 0x0F, 0xE8, 0x00};
  if (address.size() < 6) return true;
  return std::memcmp(address.data(), zero, 6) == 0 || std::memcmp(address.data(), reserved, 6) == 0;
}

std::string registry_client_value(const wchar_t* name) {
  ReadRegEdit key(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient");
  return wstring_to_utf8(key.get_string(name));
}

// Whole disks that are real hardware, in name order: the counterpart of physical drive numbers.
std::vector<std::string> physical_disks() {
  std::vector<std::string> disks;
  const std::string folder = hardware_path("/sys/block");
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return disks;
  while (struct dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char resolved[PATH_MAX];
    const std::string entry = folder + "/" + e->d_name;
    if (::realpath(entry.c_str(), resolved) == nullptr || std::strstr(resolved, "/devices/virtual/") != nullptr) {
      continue;
    }
    disks.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(disks.begin(), disks.end());
  return disks;
}

}  // namespace

void set_hardware_root(const std::string& prefix) {
  std::lock_guard<std::mutex> guard(g_root_lock);
  g_hardware_root = prefix;
}

int get_mac_address(uint8_t* out, int filter) {
  std::vector<platform::NetworkAdapter> adapters;
  if (out == nullptr || !platform::list_network_adapters(&adapters)) return 0;
  int count = 0;
  bool chosen = false;
  for (const auto& a : adapters) {
    ++count;
    if (chosen) continue;
    if ((filter & mac_skip_link_types) != 0 &&
        (a.type == platform::adapter_fddi || a.type == platform::adapter_ppp || a.type == platform::adapter_loopback ||
         a.type == platform::adapter_slip)) {
      continue;
    }
    if ((filter & mac_skip_descriptions) != 0 && has_description_word(a.description)) continue;
    if ((filter & mac_skip_no_ipv4) != 0 && a.ipv4 == "0.0.0.0") continue;
    if (never_chosen(a.address)) continue;
    std::memcpy(out, a.address.data(), 6);
    chosen = true;
  }
  return chosen ? count : -count;
}

bool generate_peer_id(PeerId& out) {
  out.clear();
  bool have_mac = false;
  for (int filter : {7, 3, 1, 0}) {
    if (get_mac_address(out.at(14), filter) > 0) {
      have_mac = true;
      break;
    }
  }
  if (!have_mac) {
    // A local engine: reseeding the process-wide generator would disturb its other users.
    std::random_device entropy;
    std::mt19937 engine(entropy());
    *out.at(14) = 0xFF;
    for (int i = 15; i <= 18; ++i) *out.at(i) = static_cast<uint8_t>(engine());
    *out.at(19) = 0xFF;
  }
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  for (int i = 0; i < 8; ++i) *out.at(6 + i) = static_cast<uint8_t>(now >> (56 - 8 * i));
  *out.at(0) = 0x10;
  return true;
}

std::string get_device_id(bool use_peer) {
  uint8_t mac[6] = {};
  get_mac_address(mac, mac_skip_link_types | mac_skip_descriptions | mac_skip_no_ipv4);
  char mac_text[13];
  std::snprintf(mac_text, sizeof mac_text, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  if (!use_peer) return mac_text;
  common::PeerBlock& block = common::PeerBlock::instance();
  block.open(common::peer_read | common::peer_write | common::peer_create);
  PeerId id;
  if (block.get_info(&id, nullptr, nullptr) == 0 && !id.is_empty()) {
    return pad_device_id(to_hex(id.data(), PeerId::kSize));
  }
  return pad_device_id(mac_text);
}

std::string pad_device_id(const std::string& text) {
  std::string id = text.substr(0, 40);
  id.resize(40, '0');
  return id;
}

std::string read_bios_id() { return registry_client_value(L"bios_id"); }
std::string read_cpu_id() { return registry_client_value(L"cpu_id"); }
std::string read_disk_id() { return registry_client_value(L"disk_id"); }

bool query_wmi_hardware_ids(std::string& bios_serial, std::string& processor_id) {
  bios_serial = platform::read_first_line(hardware_path("/sys/class/dmi/id/product_serial"));
  if (bios_serial.empty()) bios_serial = platform::read_first_line(hardware_path("/sys/class/dmi/id/board_serial"));
  processor_id.clear();
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
    processor_id = text;
  }
#endif
  return !bios_serial.empty() || !processor_id.empty();
}

std::wstring get_system_drive() { return L"/"; }

int get_storage_device_number(const std::wstring& drive) {
  struct stat st;
  if (drive.empty() || ::stat(hardware_path(wstring_to_utf8(drive)).c_str(), &st) != 0) return -1;
  // The volume's block device, then its whole disk when it is a partition.
  char resolved[PATH_MAX];
  const std::string link =
      hardware_path("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)));
  if (::realpath(link.c_str(), resolved) == nullptr) return -1;
  std::string device = resolved;
  struct stat part;
  if (::stat((device + "/partition").c_str(), &part) == 0) device.resize(device.rfind('/'));
  const std::string disk = device.substr(device.rfind('/') + 1);
  const std::vector<std::string> disks = physical_disks();
  auto it = std::find(disks.begin(), disks.end(), disk);
  return it == disks.end() ? -1 : static_cast<int>(it - disks.begin());
}

void read_ata_serial(char* out, int drive_number) {
  if (out == nullptr) return;
  out[0] = '\0';
  const std::vector<std::string> disks = physical_disks();
  if (drive_number < 0 || static_cast<size_t>(drive_number) >= disks.size()) return;
  const std::string entry = hardware_path("/sys/block/" + disks[drive_number]);
  std::string serial = platform::read_first_line(entry + "/device/serial");
  if (serial.empty()) {
    // The device manager's record of the disk holds the serial of disks sysfs does not show.
    const std::string dev = platform::read_first_line(entry + "/dev");
    std::ifstream in(hardware_path("/run/udev/data/b" + dev));
    const std::string tag = "E:ID_SERIAL_SHORT=";
    for (std::string line; serial.empty() && std::getline(in, line);) {
      if (line.compare(0, tag.size(), tag) == 0) serial = line.substr(tag.size());
    }
  }
  const size_t start = serial.find_first_not_of(' ');
  serial = start == std::string::npos ? std::string() : serial.substr(start, 20);
  std::memcpy(out, serial.data(), serial.size());
  out[serial.size()] = '\0';
}

std::string get_disk_serial() {
  const std::wstring drive = get_system_drive();
  if (drive.empty()) return std::string();
  const int number = get_storage_device_number(drive);
  if (number < 0) return std::string();
  char serial[21];
  read_ata_serial(serial, number);
  std::string text(serial);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace qx::utils
