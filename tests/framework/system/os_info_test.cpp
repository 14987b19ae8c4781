#include "framework/system/os_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/system/ipv4_class.h"
#include "framework/system/random_range.h"

namespace qx::utils {
namespace {

TEST(OsInfo, VersionKeepsThePartBeforeTheLastDot) {
  const struct {
    const char* system;
    const char* expected;
  } cases[] = {
      {"6.1.7601", "win_6.1"},
      {"10.0.19045", "win_10.0"},
      {"6.1.0-13-amd64", "win_6.1"},
      {"5.15.0-91-generic", "win_5.15"},
      {"6.1", "win_unknown"},
      {"", "win_unknown"},
  };
  for (const auto& c : cases) {
    Os_Info info([&] { return std::string(c.system); });
    EXPECT_EQ(c.expected, info.os_version()) << c.system;
  }
}

TEST(OsInfo, RacingFirstCallsAskTheSourceOnce) {
  std::atomic<int> calls{0};
  Os_Info info([&] {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string("1.2");  // one dot: unknown, and still cached
  });
  std::vector<std::thread> threads;
  std::vector<std::string> seen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = info.os_version(true); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, calls.load());
  for (const auto& s : seen) EXPECT_EQ("win_unknown", s);
  EXPECT_EQ("win_unknown", info.os_version());
  EXPECT_EQ(1, calls.load());
}

TEST(OsInfo, SystemVersionBitsAndRights) {
  struct utsname u;
  ASSERT_EQ(0, ::uname(&u));
  EXPECT_EQ(u.release, system_version_text());
  const std::string machine = u.machine;
  EXPECT_EQ(machine == "x86_64" || machine == "aarch64" ? "64" : "32", Os_Info().os_bits());
  EXPECT_EQ(sizeof(void*) == 4 && machine == "x86_64", is_wow64());
  EXPECT_EQ(::geteuid() == 0, is_running_as_admin());
  if (::geteuid() == 0) {
    EXPECT_TRUE(is_admin_account());
    EXPECT_EQ(2, elevation_type());
  }
  EXPECT_STREQ("default", elevation_type_name(1));
  EXPECT_STREQ("full", elevation_type_name(2));
  EXPECT_STREQ("limited", elevation_type_name(3));
  EXPECT_STREQ("unknown", elevation_type_name(0));
  EXPECT_EQ(-1, shutdown_system());
  // The process-wide record asks the kernel.
  Os_Info* shared = qx::common::Singleton<Os_Info>::instance();
  const std::string release = u.release;
  const size_t last = release.rfind('.');
  EXPECT_EQ(release.find('.') != last ? "win_" + release.substr(0, last) : std::string("win_unknown"),
            shared->os_version());
}

TEST(Ipv4Class, Table) {
  const struct {
    const char* address;
    bool loopback, unicast, is_private, is_public;
  } cases[] = {
      {"127.0.0.1", true, false, false, false},  {"127.0.0.2", true, false, false, false},
      {"172.31.0.1", false, true, true, false},  {"172.32.0.1", false, true, false, true},
      {"172.15.0.1", false, true, false, true},  {"10.1.2.3", false, true, true, false},
      {"192.168.0.1", false, true, true, false}, {"169.254.3.3", false, true, true, false},
      {"239.1.1.1", false, false, false, false}, {"224.0.0.1", false, false, false, false},
      {"8.8.8.8", false, true, false, true},     {"", false, false, false, false},
      {"junk", false, true, false, true},  // parts that do not scan count as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.loopback, is_loopback_ipv4(c.address)) << c.address;
    EXPECT_EQ(c.unicast, is_unicast_ipv4(c.address)) << c.address;
    EXPECT_EQ(c.is_private, is_private_ipv4(c.address)) << c.address;
    EXPECT_EQ(c.is_public, is_public_ipv4(c.address)) << c.address;
  }
}

TEST(RandomRange, StaysInsideItsBounds) {
  EXPECT_EQ(5, random_in_range(5, 5));
  EXPECT_EQ(-3, random_in_range(-3, -3));
  bool saw_low = false, saw_high = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = random_in_range(1, 3);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 3);
    saw_low |= v == 1;
    saw_high |= v == 3;
    const int r = random_in_range(10, 2);  // reversed bounds
    ASSERT_GE(r, 2);
    ASSERT_LE(r, 10);
  }
  EXPECT_TRUE(saw_low && saw_high);
}

}  // namespace
}  // namespace qx::utils
