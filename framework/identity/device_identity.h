#pragma once
// What identifies this machine to the maker's services: the first physical adapter's MAC address,
// a new peer id made from it, the 40-character device id, and hardware serial numbers.

#include <cstdint>
#include <string>

#include "framework/identity/peer_id.h"

namespace qx::utils {

// Filter bits of get_mac_address.
enum MacFilter : int {
  mac_skip_link_types = 1,    // FDDI, PPP, loopback, serial line
  mac_skip_descriptions = 2,  // loopback, Bluetooth, virtual, pseudo, remote-desktop, PPPoE, WAN
  mac_skip_no_ipv4 = 4,       // first IPv4 address "0.0.0.0"
};

// Copies the first adapter passing `filter` into out[0..5]. Returns the number of adapters when
// one was chosen, minus that number when none passed, 0 when the list cannot be read.
// The all-zero address and 80-00-60-0F-E8-00 are never chosen.
int get_mac_address(uint8_t* out, int filter);

// Fills `out` with a new peer id: 0x10, five zero bytes, the creation time (8 bytes, most
// significant first) and a MAC address, taken with the strictest filter that finds one (0xFF,
// four random bytes, 0xFF without any). Always true.
bool generate_peer_id(PeerId& out);

// Without use_peer: the MAC address as 12 lower-case hex characters ("000000000000" without an
// adapter). With use_peer: the accelerator's peer id as 40 upper-case hex characters, or the MAC
// text, padded to 40 characters.
std::string get_device_id(bool use_peer);

// Pads with "0" at the end to 40 characters, or cuts to the first 40.
std::string pad_device_id(const std::string& text);

// "bios_id", "cpu_id", "disk_id" under the current user's "Software\Palvo\PalvoClient"; "" when missing.
std::string read_bios_id();
std::string read_cpu_id();
std::string read_disk_id();

// The firmware's serial number and the processor's id (CPUID signature and features, 16 upper-case
// hex characters); true when either was read.
bool query_wmi_hardware_ids(std::string& bios_serial, std::string& processor_id);

// The serial number of the disk holding "/", without spaces; "" when it cannot be read.
std::string get_disk_serial();
// The number of the disk that holds the volume `drive` ("/"): its position among the machine's
// physical disks in name order; -1 on failure.
int get_storage_device_number(const std::wstring& drive);
// The first character of the system folder ("/").
std::wstring get_system_drive();
// Stores the serial number (at most 20 characters) of disk `drive_number` and a terminator in
// out[0..20]; an empty text when it cannot be read.
void read_ata_serial(char* out, int drive_number);

// Reads /sys and /run/udev below `prefix` instead of "/" ("" restores). For tests.
void set_hardware_root(const std::string& prefix);

}  // namespace qx::utils
