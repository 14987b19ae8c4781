#include "framework/identity/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/identity/peer_id.h"
#include "framework/settings/reg_edit.h"
#include "platform/network_adapters.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

using platform::NetworkAdapter;

NetworkAdapter adapter(const std::string& description, int type, std::vector<uint8_t> mac,
                       const std::string& ipv4 = "192.168.1.20") {
  NetworkAdapter a;
  a.name = description;
  a.description = description;
  a.type = type;
  a.address = std::move(mac);
  a.ipv4 = ipv4;
  return a;
}

const std::vector<uint8_t> kMacA = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const std::vector<uint8_t> kMacB = {0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF};
const std::vector<uint8_t> kBlacklisted = {0x80, 0x00, 0x60, 0x0F, 0xE8, 0x00};

class AdapterTable : public ::testing::Test {
 protected:
  void install(std::vector<NetworkAdapter> table) {
    platform::set_adapter_source([table](std::vector<NetworkAdapter>* out) {
      *out = table;
      return true;
    });
  }
  void TearDown() override { platform::set_adapter_source(nullptr); }

  std::pair<int, std::vector<uint8_t>> choose(int filter) {
    uint8_t mac[6] = {};
    int result = get_mac_address(mac, filter);
    return {result, std::vector<uint8_t>(mac, mac + 6)};
  }
};

TEST_F(AdapterTable, FiltersChooseTheFirstPhysicalAdapter) {
  const std::vector<uint8_t> none(6, 0);
  const struct {
    const char* what;
    std::vector<NetworkAdapter> table;
    int filter;
    int result;
    std::vector<uint8_t> mac;
  } cases[] = {
      {"virtual only, all filters", {adapter("Virtual eth0", platform::adapter_ethernet, kMacA)}, 7, -1, none},
      {"virtual only, type filter", {adapter("Virtual eth0", platform::adapter_ethernet, kMacA)}, 1, 1, kMacA},
      {"loopback type skipped",
       {adapter("lo", platform::adapter_loopback, kMacB), adapter("eth0", platform::adapter_ethernet, kMacA)}, 1, 2, kMacA},
      {"blacklisted never chosen, filter 0",
       {adapter("eth0", platform::adapter_ethernet, kBlacklisted), adapter("eth1", platform::adapter_ethernet, kMacB)}, 0, 2,
       kMacB},
      {"blacklisted alone", {adapter("eth0", platform::adapter_ethernet, kBlacklisted)}, 0, -1, none},
      {"zero address alone", {adapter("eth0", platform::adapter_ethernet, none)}, 0, -1, none},
      {"no IPv4 dropped by filter 4",
       {adapter("eth0", platform::adapter_ethernet, kMacA, "0.0.0.0"), adapter("eth1", platform::adapter_ethernet, kMacB)},
       7, 2, kMacB},
      {"no IPv4 kept without filter 4",
       {adapter("eth0", platform::adapter_ethernet, kMacA, "0.0.0.0"), adapter("eth1", platform::adapter_ethernet, kMacB)},
       3, 2, kMacA},
      {"PPPoE description", {adapter("PPPoE ppp0", platform::adapter_ethernet, kMacA)}, 2, -1, none},
      {"short hardware address", {adapter("tun0", platform::adapter_other, {1, 2, 3})}, 0, -1, none},
      {"empty list", {}, 7, 0, none},
  };
  for (const auto& c : cases) {
    install(c.table);
    auto [result, mac] = choose(c.filter);
    EXPECT_EQ(c.result, result) << c.what;
    EXPECT_EQ(c.mac, mac) << c.what;
  }
}

TEST_F(AdapterTable, ManyAdaptersStillGiveOne) {
  std::vector<NetworkAdapter> table;
  for (int i = 0; i < 24; ++i) {
    table.push_back(adapter("Virtual veth" + std::to_string(i), platform::adapter_ethernet,
                            {0x02, 0, 0, 0, 0, static_cast<uint8_t>(i + 1)}));
  }
  table.push_back(adapter("enp3s0", platform::adapter_ethernet, kMacB));
  install(table);
  auto [result, mac] = choose(7);
  EXPECT_EQ(25, result);
  EXPECT_EQ(kMacB, mac);
  EXPECT_EQ("525400abcdef", get_device_id(false));
}

TEST_F(AdapterTable, UnreadableListAndDeviceIdWithoutAdapter) {
  platform::set_adapter_source([](std::vector<NetworkAdapter>*) { return false; });
  uint8_t mac[6] = {};
  EXPECT_EQ(0, get_mac_address(mac, 7));
  install({adapter("Virtual eth0", platform::adapter_ethernet, kMacA)});
  EXPECT_EQ("000000000000", get_device_id(false));
}

TEST_F(AdapterTable, GeneratedPeerIdLayout) {
  install({adapter("eth0", platform::adapter_ethernet, kMacA)});
  PeerId id;
  const uint64_t before = static_cast<uint64_t>(::time(nullptr));
  ASSERT_TRUE(generate_peer_id(id));
  uint64_t stamp = 0;
  for (int i = 6; i < 14; ++i) stamp = stamp << 8 | *id.at(i);
  EXPECT_EQ(0x10, *id.at(0));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(0, *id.at(i));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, before + 2);
  EXPECT_EQ(kMacA, std::vector<uint8_t>(id.at(14), id.at(14) + 6));

  // Without any adapter: 0xFF, four random bytes, 0xFF; two ids differ in them.
  install({});
  PeerId a, b;
  generate_peer_id(a);
  generate_peer_id(b);
  EXPECT_EQ(0xFF, *a.at(14));
  EXPECT_EQ(0xFF, *a.at(19));
  EXPECT_NE(0, std::memcmp(a.at(15), b.at(15), 4));
}

TEST(DeviceIdentity, HardwareIdsWrittenByTheClient) {
  palvo::test::TempDir dir;
  ::setenv("PALVO_REGISTRY_DIR", (dir.path() + "/registry").c_str(), 1);
  EXPECT_EQ("", read_bios_id());
  RegEdit client(HKEY_CURRENT_USER, L"Software\\PalVo\\PalvoClient", true);
  ASSERT_TRUE(client.write_string(L"bios_id", L"BIOS-1"));
  ASSERT_TRUE(client.write_string(L"cpu_id", L"BFEBFBFF000906EA"));
  ASSERT_TRUE(client.write_string(L"disk_id", L"S4EV \u00e9"));
  EXPECT_EQ("BIOS-1", read_bios_id());
  EXPECT_EQ("BFEBFBFF000906EA", read_cpu_id());
  EXPECT_EQ("S4EV \xC3\xA9", read_disk_id());
}

TEST(DeviceIdentity, PadsAndCutsToForty) {
  EXPECT_EQ("001a2b3c4d5e" + std::string(28, '0'), pad_device_id("001a2b3c4d5e"));
  EXPECT_EQ(std::string(40, 'A'), pad_device_id(std::string(45, 'A')));
  EXPECT_EQ(std::string(40, '0'), pad_device_id(""));
}

TEST(DeviceIdentity, SystemAdaptersDescribeLoopback) {
  std::vector<NetworkAdapter> adapters;
  ASSERT_TRUE(platform::read_system_adapters(&adapters));
  auto lo = std::find_if(adapters.begin(), adapters.end(), [](const NetworkAdapter& a) { return a.name == "lo"; });
  ASSERT_NE(adapters.end(), lo);
  EXPECT_EQ("Loopback", lo->description);
  EXPECT_EQ(platform::adapter_loopback, lo->type);
  EXPECT_EQ("127.0.0.1", lo->ipv4);
}

TEST(DeviceIdentity, LinkTypesMapToAdapterTypes) {
  EXPECT_EQ(platform::adapter_ethernet, platform::adapter_type_of_link(1));   // ARPHRD_ETHER
  EXPECT_EQ(platform::adapter_ppp, platform::adapter_type_of_link(512));      // ARPHRD_PPP
  EXPECT_EQ(platform::adapter_loopback, platform::adapter_type_of_link(772)); // ARPHRD_LOOPBACK
  EXPECT_EQ(platform::adapter_slip, platform::adapter_type_of_link(256));     // ARPHRD_SLIP
  EXPECT_EQ(platform::adapter_wireless, platform::adapter_type_of_link(801)); // ARPHRD_IEEE80211
  EXPECT_EQ(platform::adapter_other, platform::adapter_type_of_link(65534));  // ARPHRD_NONE
}

// A machine tree under a temporary root: two physical disks and a virtual one.
class HardwareTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    disk("pci0/ata1/block/sda", "8:0", "  WD-12345 678  ");
    disk("pci0/nvme/nvme0n1", "259:0", "");
    disk("virtual/block/loop0", "7:0", "LOOPSERIAL");
    write("/run/udev/data/b259:0", "S:disk/by-id/x\nE:ID_SERIAL_SHORT=S4EVNF0M123\n");
    // The volume "/" of the tree lies on sda1.
    make("/sys/devices/pci0/ata1/block/sda/sda1");
    write("/sys/devices/pci0/ata1/block/sda/sda1/partition", "1\n");
    struct stat st;
    ASSERT_EQ(0, ::stat((root_ + "/").c_str(), &st));
    make("/sys/dev/block");
    const std::string id = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    ASSERT_EQ(0, ::symlink((root_ + "/sys/devices/pci0/ata1/block/sda/sda1").c_str(),
                           (root_ + "/sys/dev/block/" + id).c_str()));
    write("/sys/class/dmi/id/product_serial", "VM-0042\n");
    set_hardware_root(root_);
  }
  void TearDown() override { set_hardware_root(""); }

  void make(const std::string& path) {
    std::string partial;
    for (size_t pos = 1; pos != std::string::npos;) {
      pos = path.find('/', pos + 1);
      ::mkdir((root_ + path.substr(0, pos)).c_str(), 0700);
    }
  }
  void write(const std::string& path, const std::string& text) {
    make(path.substr(0, path.rfind('/')));
    std::ofstream(root_ + path) << text;
  }
  void disk(const std::string& device, const std::string& dev, const std::string& serial) {
    const std::string folder = "/sys/devices/" + device;
    write(folder + "/dev", dev + "\n");
    if (!serial.empty()) write(folder + "/device/serial", serial + "\n");
    make("/sys/block");
    ::symlink((root_ + folder).c_str(), (root_ + "/sys/block/" + device.substr(device.rfind('/') + 1)).c_str());
  }

  palvo::test::TempDir dir_;
  std::string root_;
};

TEST_F(HardwareTree, DiskNumbersAndSerials) {
  EXPECT_EQ(L"/", get_system_drive());
  EXPECT_EQ(1, get_storage_device_number(L"/"));  // nvme0n1, sda in name order
  char serial[21];
  read_ata_serial(serial, 0);
  EXPECT_STREQ("S4EVNF0M123", serial);
  read_ata_serial(serial, 1);
  EXPECT_STREQ("WD-12345 678", serial);
  read_ata_serial(serial, 2);  // the virtual disk is not counted
  EXPECT_STREQ("", serial);
  EXPECT_EQ("WD-12345678", get_disk_serial());
  EXPECT_EQ(-1, get_storage_device_number(L""));
  EXPECT_EQ(-1, get_storage_device_number(L"/missing"));
}

TEST_F(HardwareTree, FirmwareSerialAndProcessorId) {
  std::string bios, cpu;
  EXPECT_TRUE(query_wmi_hardware_ids(bios, cpu));
  EXPECT_EQ("VM-0042", bios);
#if defined(__x86_64__) || defined(__i386__)
  ASSERT_EQ(16u, cpu.size());
  EXPECT_EQ(std::string::npos, cpu.find_first_not_of("0123456789ABCDEF"));
#endif
}

}  // namespace
}  // namespace qx::utils
