#include "platform/network_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/sysfs_text.h"

namespace qx::platform {
namespace {

std::mutex g_source_lock;
AdapterSource& installed_source() {
  static auto* source = new AdapterSource;  // read by report threads that may outlive exit
  return *source;
}

bool under_virtual_devices(const std::string& entry) {
  char resolved[PATH_MAX];
  if (::realpath(entry.c_str(), resolved) == nullptr) return false;
  return std::strstr(resolved, "/devices/virtual/") != nullptr;
}

bool is_bluetooth(const std::string& entry) {
  std::ifstream in(entry + "/uevent");
  for (std::string line; std::getline(in, line);) {
    if (line == "DEVTYPE=bluetooth") return true;
  }
  return false;
}

// Descriptions are made so the original filters ("Loopback", "Virtual", "Bluetooth", "PPPoE")
// keep their meaning.
std::string describe(const std::string& name, int link, const std::string& entry) {
  if (link == ARPHRD_LOOPBACK) return "Loopback";
  if (link == ARPHRD_PPP) return "PPPoE " + name;
  if (is_bluetooth(entry)) return "Bluetooth " + name;
  if (under_virtual_devices(entry)) return "Virtual " + name;
  return name;
}

}  // namespace

int adapter_type_of_link(int arphrd) {
  switch (arphrd) {
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
      return adapter_ethernet;
    case ARPHRD_IEEE802:
      return adapter_token_ring;
    case ARPHRD_FDDI:
      return adapter_fddi;
    case ARPHRD_PPP:
      return adapter_ppp;
    case ARPHRD_LOOPBACK:
      return adapter_loopback;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
      return adapter_slip;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return adapter_wireless;
    default:
      return adapter_other;
  }
}

bool read_system_adapters(std::vector<NetworkAdapter>* out, const std::string& sysfs_net) {
  out->clear();
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  // Link entries come first, one per interface, in index order; addresses follow.
  for (struct ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET || a->ifa_name == nullptr) continue;
    const auto* link = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
    NetworkAdapter adapter;
    adapter.name = a->ifa_name;
    const std::string entry = sysfs_net + "/" + adapter.name;
    const std::string type_text = read_first_line(entry + "/type");
    const int arphrd = type_text.empty() ? static_cast<int>(link->sll_hatype) : std::atoi(type_text.c_str());
    adapter.type = adapter_type_of_link(arphrd);
    adapter.description = describe(adapter.name, arphrd, entry);
    const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
    adapter.address.assign(link->sll_addr, link->sll_addr + length);
    out->push_back(std::move(adapter));
  }
  for (struct ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || a->ifa_name == nullptr) continue;
    for (auto& adapter : *out) {
      if (adapter.name != a->ifa_name || adapter.ipv4 != "0.0.0.0") continue;
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) adapter.ipv4 = text;
    }
  }
  ::freeifaddrs(list);
  return true;
}

bool list_network_adapters(std::vector<NetworkAdapter>* out) {
  AdapterSource source;
  {
    std::lock_guard<std::mutex> guard(g_source_lock);
    source = installed_source();
  }
  if (source) return source(out);
  return read_system_adapters(out);
}

void set_adapter_source(AdapterSource source) {
  std::lock_guard<std::mutex> guard(g_source_lock);
  installed_source() = std::move(source);
}

}  // namespace qx::platform
