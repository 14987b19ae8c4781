#pragma once
// The machine's network adapters in the shape the device identity filters them by: a type number
// and a description that mean what they mean to the original adapter list, the hardware address
// and the first IPv4 address. The list comes from getifaddrs and sysfs; tests inject their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::platform {

// Adapter type numbers of the original adapter list.
enum AdapterType : int {
  adapter_other = 1,
  adapter_ethernet = 6,
  adapter_token_ring = 9,
  adapter_fddi = 15,
  adapter_ppp = 23,
  adapter_loopback = 24,
  adapter_slip = 28,
  adapter_wireless = 71,
};

struct NetworkAdapter {
  std::string name;         // the interface name ("eth0")
  std::string description;  // "Loopback", "Virtual <if>", "Bluetooth <if>", "PPPoE <if>" or "<if>"
  int type = adapter_other;
  std::vector<uint8_t> address;    // hardware address, as long as the link layer has one
  std::string ipv4 = "0.0.0.0";   // the first IPv4 address, "0.0.0.0" when it has none
};

// Fills `out` in interface order; false when the list cannot be read.
using AdapterSource = std::function<bool(std::vector<NetworkAdapter>* out)>;

// The adapters of this machine, through the installed source (the system's by default).
bool list_network_adapters(std::vector<NetworkAdapter>* out);

// Installs a source; an empty function restores the system's. For tests.
void set_adapter_source(AdapterSource source);

// The system's adapters from getifaddrs, typed from /sys/class/net/<if>/type. `sysfs_net` is the
// folder holding the interface entries ("/sys/class/net").
bool read_system_adapters(std::vector<NetworkAdapter>* out, const std::string& sysfs_net = "/sys/class/net");

// The original type number of a Linux link-layer type (ARPHRD_*).
int adapter_type_of_link(int arphrd);

}  // namespace qx::platform
