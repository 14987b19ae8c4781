#include "framework/identity/peer_block.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "framework/identity/device_identity.h"
#include "framework/identity/peer_record.h"
#include "framework/settings/reg_edit.h"
#include "platform/named_mutex.h"
#include "platform/network_adapters.h"
#include "tests/support/test_env.h"

namespace qx::common {
namespace {

namespace L = peer_layout;
using namespace std::chrono_literals;

template <typename T>
T at(const uint8_t* view, size_t offset) {
  T v;
  std::memcpy(&v, view + offset, sizeof v);  // the block is little-endian, as this machine
  return v;
}

std::u16string wide_at(const uint8_t* view, size_t offset) {
  std::u16string out;
  for (size_t i = offset;; i += 2) {
    char16_t u = at<char16_t>(view, i);
    if (u == 0) return out;
    out.push_back(u);
  }
}

class PeerBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PALVO_REGISTRY_DIR", (dir_.path() + "/registry").c_str(), 1);
    name_ = "peer-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::SharedMemory::remove(name_);
  }
  void TearDown() override { platform::SharedMemory::remove(name_); }

  void seed_accelerator(const std::wstring& peer_id) {
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo\\ZebVov", true);
    ASSERT_TRUE(key.write_string(L"peer_id", peer_id));
    ASSERT_TRUE(key.write_string(L"version", L"2.1.0.7"));
    ASSERT_TRUE(key.write_string(L"CmcPath", L"/opt/zeb/cmc \u00e9"));
    ASSERT_TRUE(key.write_string(L"TmPath", std::wstring(300, L't')));
    ASSERT_TRUE(key.write_string(L"sdl-pac-domain", L"a.example|b.example"));
    ASSERT_TRUE(key.write_string(L"sdl-pac-format", L"0123456789012345678901234567890123456789"));
    ASSERT_TRUE(key.write_string(L"sdl-cmc-identifier", L"x|y"));
    ASSERT_TRUE(key.write_dword(L"sdl-start-stub-timeval", 600));
    ASSERT_TRUE(key.write_dword(L"url-dispatch-type", 3));
    ASSERT_TRUE(key.write_string(L"sdl-pac-hint", L"not a number"));
    RegEdit player(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OstraVa.exe", true);
    ASSERT_TRUE(player.write_string(L"", L"/opt/ostrava/player"));
  }

  palvo::test::TempDir dir_;
  std::string name_;
};

TEST_F(PeerBlockTest, FirstOpenCreatesAndFillsFromTheRegistry) {
  seed_accelerator(L"0102030405060708090A0B0C0D0E0F10111213ff");
  PeerBlock block(name_);
  EXPECT_EQ(nullptr, block.view());
  ASSERT_EQ(1, block.open(7));
  const uint8_t* v = block.view();
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(4096, at<int32_t>(v, L::kBlockSize));
  EXPECT_EQ(::getpid(), at<int32_t>(v, L::kOwnerPid));
  EXPECT_EQ(19, at<int32_t>(v, L::kFlags));
  EXPECT_EQ(1, at<int32_t>(v, L::kFilledBySystem));
  EXPECT_EQ(0, at<int64_t>(v, L::kHeartbeat));
  const uint8_t id[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xFF};
  EXPECT_EQ(0, std::memcmp(id, v + L::kPeerId, 20));
  utils::Version version;
  utils::PeerId peer;
  ASSERT_EQ(0, block.get_info(&peer, nullptr, &version));
  EXPECT_EQ("2.1.0.7", version.to_string());
  EXPECT_EQ(0, std::memcmp(id, peer.data(), 20));
  EXPECT_EQ(u"/opt/zeb/cmc \u00e9", wide_at(v, L::kCmcPath));
  EXPECT_EQ(std::u16string(259, u't'), wide_at(v, L::kTmPath));
  EXPECT_EQ(u"/opt/ostrava/player", wide_at(v, L::kPlayerPath));
  EXPECT_EQ(0, std::memcmp("a.example\0b.example\0\0", v + L::kPacDomain, 21));
  EXPECT_EQ(0, std::memcmp("012345678901234567890123456789\0\0", v + L::kPacFormat, 32));
  EXPECT_EQ("a.example|b.example|", join_bar_list(v + L::kPacDomain, 256));
  EXPECT_EQ("x|y|", join_bar_list(v + L::kCmcIdentifier, 128));
  EXPECT_EQ(600, at<int32_t>(v, L::kStubInterval));
  EXPECT_EQ(3, at<int32_t>(v, L::kUrlDispatchType));
  EXPECT_EQ(0, at<int32_t>(v, L::kPacHint));  // a text where a number belongs is not read
  EXPECT_EQ(0, block.open(7));
  EXPECT_EQ(0, block.fill_from_registry());
}

TEST_F(PeerBlockTest, MalformedPeerIdsLeaveTheIdZero) {
  for (const std::wstring& id : {std::wstring(39, L'A'), std::wstring(42, L'A'), std::wstring(L"0102zz") + std::wstring(34, L'0')}) {
    seed_accelerator(id);
    PeerBlock block(name_);
    ASSERT_EQ(1, block.open(7));
    utils::PeerId peer;
    block.get_info(&peer, nullptr, nullptr);
    EXPECT_TRUE(peer.is_empty());
    block.close();
    platform::SharedMemory::remove(name_);
  }
}

// Every setter writes its documented bytes and nothing else: the reserved ranges keep the
// pattern the block was filled with.
TEST_F(PeerBlockTest, GoldenLayout) {
  PeerBlock block(name_);
  ASSERT_EQ(1, block.open(7));
  uint8_t* v = const_cast<uint8_t*>(block.view());
  std::memset(v, 0xA5, L::kSize);
  ASSERT_EQ(0, block.set_heartbeat(0x0102030405060708, 5));
  ASSERT_EQ(0, block.set_flags(0x11223344));
  ASSERT_EQ(0, block.set_ports(0xBEEF, 0x1234));
  ASSERT_EQ(0, block.set_version(0x00020001, 0x00040003));
  ASSERT_EQ(0, block.update_totals(77, 1000, 2000, 0));
  ASSERT_EQ(0, block.update_totals(78, 10, 20, 1));
  ASSERT_EQ(0, block.update_totals(79, 1, 2, -1));
  ASSERT_EQ(0, block.update_totals(80, 5, 5, 9));
  ASSERT_EQ(0, block.set_value_70(70));
  ASSERT_EQ(0, block.set_value_74(74));
  ASSERT_EQ(0, block.set_info({0x0A0B, 0x01020304, -2}));
  utils::PeerId id;
  for (int i = 0; i < 20; ++i) *id.at(i) = static_cast<uint8_t>(0xC0 + i);
  ASSERT_EQ(0, block.set_peer_id(id));
  ASSERT_EQ(0, block.set_peer_version("Peer 9.8.7.6 (build: q)"));
  ASSERT_EQ(1, block.set_remote_endpoint("10.0.0.9", 8443));
  ASSERT_EQ(0, block.set_time_820(0x1111222233334444));
  ASSERT_EQ(0, block.set_pair_828(0x2828, 0x3434));
  ASSERT_EQ(0, block.set_parts_836(0x00060005, 0x00080007));
  ASSERT_EQ(4, block.set_short_text("a|b|012345678901234567890123456789012345", 2));
  ASSERT_EQ(30, block.set_short_text("0123456789012345678901234567890123456789", 1));

  EXPECT_EQ(0x0102030405060708, at<int64_t>(v, 0));
  EXPECT_EQ(0x11223344, at<int32_t>(v, 8));
  EXPECT_EQ(0x1234, at<uint16_t>(v, 14));
  EXPECT_EQ(0xBEEF, at<uint16_t>(v, 16));
  EXPECT_EQ(1, at<uint16_t>(v, 18));
  EXPECT_EQ(2, at<uint16_t>(v, 20));
  EXPECT_EQ(3, at<uint16_t>(v, 22));
  EXPECT_EQ(4, at<uint16_t>(v, 24));
  EXPECT_EQ(::getpid(), at<int64_t>(v, 34));
  EXPECT_EQ(5, at<int32_t>(v, 46));
  EXPECT_EQ(1009, at<int64_t>(v, 50));
  EXPECT_EQ(2018, at<int64_t>(v, 58));
  EXPECT_EQ(80, at<int32_t>(v, 66));
  EXPECT_EQ(70, at<int32_t>(v, 70));
  EXPECT_EQ(74, at<int32_t>(v, 74));
  EXPECT_EQ(0x0A0B, at<uint16_t>(v, 78));
  EXPECT_EQ(0x01020304, at<int32_t>(v, 80));
  EXPECT_EQ(-2, at<int32_t>(v, 84));
  EXPECT_EQ(0, std::memcmp(id.data(), v + 88, 20));
  EXPECT_EQ(9, at<uint16_t>(v, 108));
  EXPECT_EQ(6, at<uint16_t>(v, 114));
  EXPECT_EQ(10, at<uint16_t>(v, 116));
  EXPECT_EQ(9, at<uint16_t>(v, 122));
  EXPECT_EQ(8443, at<uint16_t>(v, 124));
  EXPECT_EQ(0x1111222233334444, at<int64_t>(v, 820));
  EXPECT_EQ(0x2828, at<uint16_t>(v, 828));
  EXPECT_EQ(0x3434, at<uint16_t>(v, 834));
  EXPECT_EQ(5, at<uint16_t>(v, 836));
  EXPECT_EQ(8, at<uint16_t>(v, 842));
  EXPECT_EQ(0, std::memcmp("a|b|\0\0", v + 2186, 6));
  EXPECT_EQ(0, std::memcmp("012345678901234567890123456789\0\0", v + 2218, 32));

  const std::pair<size_t, size_t> reserved[] = {{12, 14},   {30, 34},     {42, 46},     {126, 820},
                                                {830, 834}, {844, 2186},  {2192, 2218}, {2250, 4096}};
  for (const auto& [from, to] : reserved) {
    for (size_t i = from; i < to; ++i) ASSERT_EQ(0xA5, v[i]) << "byte " << i;
  }
  std::string text;
  EXPECT_EQ("-a|b|", block.get_short_text(text, 2));
  std::string host_port;
  uint16_t port = 0;
  EXPECT_STREQ("10.0.0.9:8443", block.get_endpoint(&host_port, nullptr, &port));
  EXPECT_EQ(8443, port);
  EXPECT_EQ("-012345678901234567890123456789", block.get_short_text(text, 7));
}

TEST_F(PeerBlockTest, ReadsFromTheBlockStayInsideTheirFields) {
  PeerBlock block(name_);
  ASSERT_EQ(1, block.open(7));
  uint8_t* v = const_cast<uint8_t*>(block.view());
  std::memset(v + L::kShortText2, 'x', 64);  // both slots without a terminator
  std::string text;
  EXPECT_EQ("-" + std::string(32, 'x'), block.get_short_text(text, 2));
  std::memset(v + L::kPacDomain, 'y', 256);
  EXPECT_EQ(std::string(256, 'y') + "|", join_bar_list(v + L::kPacDomain, 256));
  EXPECT_EQ(0, block.set_remote_endpoint("300.1.1.1", 80));  // octets above 255 are refused
  EXPECT_EQ(0, block.set_remote_endpoint("not an address", 80));
  EXPECT_EQ(0, at<uint16_t>(v, L::kRemotePort));
}

TEST_F(PeerBlockTest, StubStartsAndRecentTimes) {
  PeerBlock block(name_);
  ASSERT_EQ(1, block.open(7));
  uint8_t* v = const_cast<uint8_t*>(block.view());
  int32_t interval = 60;
  std::memcpy(v + L::kStubInterval, &interval, 4);
  EXPECT_TRUE(block.may_start_stub(1000));
  EXPECT_FALSE(block.may_start_stub(1059));
  EXPECT_TRUE(block.may_start_stub(1060));
  EXPECT_EQ(1060, at<int32_t>(v, L::kStubLastStart));
  block.set_time_820(::time(nullptr) - 3);
  EXPECT_TRUE(block.is_recent(5));
  EXPECT_FALSE(block.is_recent(3));
}

TEST_F(PeerBlockTest, ShortBlockIsClearedUpToItsFullSize) {
  {
    platform::SharedMemory memory;
    bool created = false;
    ASSERT_EQ(0, memory.create(name_, L::kSize, &created));
    std::memset(memory.data(), 0x5A, L::kSize);
    int32_t size = 2048, owner = 0;
    std::memcpy(memory.data() + L::kBlockSize, &size, 4);
    std::memcpy(memory.data() + L::kOwnerPid, &owner, 4);
  }
  PeerBlock block(name_);
  ASSERT_EQ(1, block.open(7));
  const uint8_t* v = block.view();
  EXPECT_EQ(4096, at<int32_t>(v, L::kBlockSize));
  EXPECT_EQ(0x5A, v[2047]);
  for (size_t i = 2048; i < L::kSize; ++i) ASSERT_EQ(0, v[i]) << i;
}

TEST_F(PeerBlockTest, SettersAfterAReadOnlyOpenFail) {
  PeerBlock creator(name_);
  ASSERT_EQ(1, creator.open(7));
  PeerBlock reader(name_);
  EXPECT_EQ(0, reader.open(1));
  ASSERT_NE(nullptr, reader.view());
  EXPECT_EQ(-1, reader.set_flags(1));
  EXPECT_EQ(-1, reader.set_heartbeat(1, 1));
  EXPECT_EQ(-1, reader.set_short_text("x", 1));
  EXPECT_EQ(0, reader.set_remote_endpoint("1.2.3.4", 5));
  EXPECT_FALSE(reader.may_start_stub(5));
  EXPECT_EQ(19, at<int32_t>(reader.view(), L::kFlags));

  PeerBlock absent("peer-test-absent");
  EXPECT_EQ(-1, absent.open(1));  // absent and may not be created
  EXPECT_EQ(nullptr, absent.view());
  EXPECT_EQ(-1, absent.set_flags(1));
  EXPECT_EQ(-1, absent.get_info(nullptr, nullptr, nullptr));
}

TEST_F(PeerBlockTest, SixteenThreadsOpeningFirstMapOnce) {
  PeerBlock block(name_);
  std::atomic<int> ready{0};
  std::atomic<int> filled{0}, already{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < 16) std::this_thread::yield();
      const int rc = block.open(7);
      if (rc == 1) ++filled;
      if (rc == 0) ++already;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, filled.load());
  EXPECT_EQ(15, already.load());
  EXPECT_NE(nullptr, block.view());
}

// A separate process plays the accelerator: it owns the block and keeps its heartbeat fresh.
TEST_F(PeerBlockTest, ForkedAcceleratorIsSeenAliveThenStale) {
  int ready[2], stop[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(stop));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PeerBlock accelerator(name_);
    accelerator.open(7);
    accelerator.set_ports(18080, 0);
    accelerator.set_flags(1);
    accelerator.set_heartbeat(::time(nullptr), 1);
    ::write(ready[1], "r", 1);
    char c;
    ::read(stop[0], &c, 1);
    accelerator.set_heartbeat(::time(nullptr) - 6, 0);  // last sign of life 6 s ago
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(1, ::read(ready[0], &c, 1));
  PeerBlock reader(name_);
  EXPECT_EQ(0, reader.open(7));  // filled by the accelerator: not refilled
  EXPECT_TRUE(reader.is_alive());
  EXPECT_EQ(1, reader.is_alive_and_flagged());
  EXPECT_EQ(18080, reader.get_local_port(true));
  std::string host_port, host;
  uint16_t port = 0;
  ASSERT_NE(nullptr, reader.get_endpoint(&host_port, &host, &port));
  EXPECT_EQ("127.0.0.1:18080", host_port);
  EXPECT_EQ("127.0.0.1", host);
  EXPECT_EQ(18080, port);
  EXPECT_STREQ("", reader.get_endpoint(nullptr, nullptr, nullptr));

  ASSERT_EQ(1, ::write(stop[1], "s", 1));
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_FALSE(reader.is_alive());
  EXPECT_EQ(0, reader.get_local_port(false));
  EXPECT_EQ(nullptr, reader.get_endpoint(&host_port, &host, &port));
  EXPECT_EQ(0, port);
  EXPECT_EQ("", host);
  // Its owner is gone and the heartbeat is stale: a new reader fills the block again.
  PeerBlock next(name_);
  EXPECT_EQ(1, next.open(7));
  EXPECT_EQ(::getpid(), at<int32_t>(next.view(), L::kOwnerPid));
  for (int fd : {ready[0], ready[1], stop[0], stop[1]}) ::close(fd);
}

TEST_F(PeerBlockTest, AcceleratorMutex) {
  EXPECT_FALSE(is_accelerator_running());
  platform::NamedMutex mutex("zebacc");
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_TRUE(is_accelerator_running());
  mutex.unlock();
  EXPECT_FALSE(is_accelerator_running());
}

TEST_F(PeerBlockTest, DeviceIdPrefersThePeerIdOfTheProcessBlock) {
  platform::set_adapter_source([](std::vector<platform::NetworkAdapter>* out) {
    platform::NetworkAdapter a;
    a.description = "eth0";
    a.type = platform::adapter_ethernet;
    a.address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    a.ipv4 = "10.0.0.5";
    out->assign(1, a);
    return true;
  });
  platform::SharedMemory::remove(PeerBlock::kDefaultName);
  seed_accelerator(L"00112233445566778899aabbccddeeff00112233");
  EXPECT_EQ("00112233445566778899AABBCCDDEEFF00112233", utils::get_device_id(true));
  EXPECT_EQ("001a2b3c4d5e", utils::get_device_id(false));
  // An all-zero id falls back to the MAC address.
  utils::PeerId zero;
  PeerBlock::instance().set_peer_id(zero);
  EXPECT_EQ("001a2b3c4d5e" + std::string(28, '0'), utils::get_device_id(true));
  PeerBlock::instance().close();
  platform::SharedMemory::remove(PeerBlock::kDefaultName);
  platform::set_adapter_source(nullptr);
}

// Shared memory would outlive the process; a block this process filled itself goes with it.
TEST_F(PeerBlockTest, AProcessThatFilledTheBlockTakesItsNameAtExit) {
  platform::SharedMemory::remove(PeerBlock::kDefaultName);
  seed_accelerator(L"00112233445566778899aabbccddeeff00112233");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const bool ok = utils::get_device_id(true) == "00112233445566778899AABBCCDDEEFF00112233";
    platform::SharedMemory seen;
    std::exit(ok && seen.open_existing(PeerBlock::kDefaultName, L::kSize, false) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  platform::SharedMemory left;
  EXPECT_EQ(-ENOENT, left.open_existing(PeerBlock::kDefaultName, L::kSize, false));
}

// Blocks a killed run of ours left behind go at the next start; blocks someone still uses stay.
TEST_F(PeerBlockTest, StaleBlocksOfEndedFillersAreRemoved) {
  const pid_t ended = palvo::test::ended_process_id();
  const int64_t now = static_cast<int64_t>(::time(nullptr));
  const struct {
    const char* name;
    int32_t owner;
    int32_t filled_by_system;
    int64_t heartbeat;
    int32_t block_size;
    bool removed;
  } cases[] = {
      {"ended-filler", ended, 1, 0, 4096, true},
      {"ended-filler-old-heartbeat", ended, 1, now - 60, 4096, true},
      {"live-filler", ::getpid(), 1, 0, 4096, false},
      {"beating-accelerator", ended, 1, now, 4096, false},
      {"accelerator-filled", ended, 0, 0, 4096, false},
      {"not-filled-yet", 0, 0, 0, 4096, false},
      {"short-block", ended, 1, 0, 2048, false},
  };
  for (const auto& c : cases) {
    const std::string name = name_ + "-" + c.name;
    platform::SharedMemory memory;
    bool created = false;
    ASSERT_EQ(0, memory.create(name, L::kSize, &created)) << c.name;
    std::memcpy(memory.data() + L::kOwnerPid, &c.owner, 4);
    std::memcpy(memory.data() + L::kFilledBySystem, &c.filled_by_system, 4);
    std::memcpy(memory.data() + L::kHeartbeat, &c.heartbeat, 8);
    std::memcpy(memory.data() + L::kBlockSize, &c.block_size, 4);
  }
  remove_stale_peer_blocks();
  for (const auto& c : cases) {
    const std::string name = name_ + "-" + c.name;
    platform::SharedMemory left;
    EXPECT_EQ(left.open_existing(name, 16, false) == -ENOENT, c.removed) << c.name;
    platform::SharedMemory::remove(name);
  }
}

TEST_F(PeerBlockTest, RegistryPeerRecordRoundTrip) {
  utils::PeerRecord record;
  for (int i = 0; i < 20; ++i) *record.peer_id.at(i) = static_cast<uint8_t>(i * 13);
  record.version = {3, 1, 4, 1};
  record.install = 0x100000005ull;
  record.upgrade = 6;
  ASSERT_EQ(0, record.save());
  ReadRegEdit key(HKEY_CURRENT_USER, L"software\\palvo\\zebvov");
  EXPECT_EQ(L"000D1A2734414E5B6875828F9CA9B6C3D0DDEAF7", key.get_string(L"peer_id"));
  EXPECT_EQ(L"3.1.4.1", key.get_string(L"version"));
  EXPECT_EQ(5u, key.get_dword(L"install"));
  utils::PeerRecord loaded;
  EXPECT_EQ(0, loaded.load());
  EXPECT_TRUE(loaded.peer_id == record.peer_id);
  EXPECT_EQ(record.version.to_u64(), loaded.version.to_u64());
}

}  // namespace
}  // namespace qx::common
