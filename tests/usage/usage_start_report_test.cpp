// Start and exit reports against the loopback usage-report service, with the registry seeded.

#include "usage/big_data_log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/files/data_folders.h"
#include "framework/identity/device_identity.h"
#include "framework/files/file_helpers.h"
#include "framework/system/os_info.h"
#include "framework/process/process.h"
#include "framework/settings/reg_edit.h"
#include "platform/x11/x_display.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

using palvo::test::decode_query;
using palvo::test::keys_of;
using palvo::test::raw_value;
using palvo::test::Reply;
using palvo::test::UsageService;
using palvo::test::value_of;

const char kVersion[] = "1.0.6.8188";
const wchar_t kPalvoKey[] = L"Software\\PalVo";
const wchar_t kClientKey[] = L"Software\\PalVo\\PalvoClient";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void write_text(RegistryRoot root, const std::wstring& key, const std::wstring& name, const std::wstring& value) {
  ASSERT_TRUE(RegEdit(root, key, true).write_string(name, value));
}

void add_program(RegistryRoot root, const std::wstring& id, const std::wstring& display_name) {
  const std::wstring key = std::wstring(kUninstallKey) + L"\\" + id;
  write_text(root, key, L"DisplayName", display_name);
  write_text(root, key, L"DisplayVersion", L"1.0");
}

void clear_registry() {
  delete_registry_tree(HKEY_CURRENT_USER, L"Software");
  delete_registry_tree(HKEY_LOCAL_MACHINE, L"Software");
}

// The primary screen as this test reads it from the X server; 0 x 0 without a display.
std::pair<int, int> screen_of_this_machine() {
  qx::platform::x11::XDisplay display;
  if (!display) return {0, 0};
  return {DisplayWidth(display.get(), DefaultScreen(display.get())),
          DisplayHeight(display.get(), DefaultScreen(display.get()))};
}

class StartReportTest : public ::testing::Test {
 protected:
  std::vector<palvo::test::RecordedRequest> reports() const { return service_.requests_to("/client_initial"); }
  // A start report of this system's kind, on the calling thread.
  void report(int log_type, int cid, int reason, const std::string& user_op = "", const std::string& ext = "") {
    log_.report_bigdata_initial(log_type, cid, kVersion, user_op, ext, reason, "", false);
  }

  UsageService service_;
  big_data_Log log_;
};

TEST_F(StartReportTest, StartReportCarriesEveryKeyInOrderWithEncodedValues) {
  write_text(HKEY_LOCAL_MACHINE,
             L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PalvoClient", L"Partner",
             L"p&1=2");
  write_text(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PalvoClient",
             L"Partner", L"thirty-two");
  write_text(HKEY_CURRENT_USER, kClientKey, L"cpu_id", L"BFEBFBFF 000906EA");
  write_text(HKEY_CURRENT_USER, kClientKey, L"bios_id", L"To be/filled");
  write_text(HKEY_CURRENT_USER, kPalvoKey, L"rid", L"r id#\u00e9");
  write_text(HKEY_CURRENT_USER, L"Software\\Classes\\http\\shell\\open\\command", L"",
             L"\"/opt/google/chrome/chrome\" %1");
  add_program(HKEY_LOCAL_MACHINE, L"Chrome", L"Google Chrome");
  add_program(HKEY_CURRENT_USER, L"Firefox", L"Mozilla Firefox (x64 en-US)");

  log_.report_bigdata_initial(0, 13, kVersion, "", "", 0, "", true);
  ASSERT_TRUE(service_.wait_for("/client_initial", 1, std::chrono::seconds(20)));

  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  const auto pairs = decode_query(seen[0].query);
  EXPECT_EQ(keys_of(pairs),
            (std::vector<std::string>{"cid", "pid", "peerid", "ver", "log_type", "start_reason", "caller", "last_time",
                                      "user_op", "hw_cpu", "hw_mem", "hw_w", "hw_h", "hw_mac", "sw_os", "sw_os_bit",
                                      "sw_browser", "ext_2", "ext_3"}));
  const std::string bits = qx::utils::Os_Info().os_bits();
  const std::pair<int, int> screen = screen_of_this_machine();
  EXPECT_EQ(value_of(pairs, "cid"), "korvel");
  EXPECT_EQ(value_of(pairs, "pid"), bits == "64" ? "p&1=2" : "thirty-two");
  EXPECT_EQ(value_of(pairs, "peerid"), qx::utils::get_device_id(true));
  EXPECT_EQ(value_of(pairs, "ver"), kVersion);
  EXPECT_EQ(value_of(pairs, "log_type"), "1000000");
  EXPECT_EQ(value_of(pairs, "start_reason"), "no_reason");
  EXPECT_EQ(value_of(pairs, "caller"), qx::utils::parent_process_name());
  EXPECT_EQ(value_of(pairs, "last_time"), "0");
  EXPECT_EQ(value_of(pairs, "user_op"), "0");
  EXPECT_EQ(value_of(pairs, "hw_cpu"), "BFEBFBFF 000906EA");
  EXPECT_EQ(value_of(pairs, "hw_mem"), "To be/filled");
  EXPECT_EQ(value_of(pairs, "hw_w"), std::to_string(screen.first));
  EXPECT_EQ(value_of(pairs, "hw_h"), std::to_string(screen.second));
  EXPECT_EQ(value_of(pairs, "hw_mac"), qx::utils::get_device_id(false));
  EXPECT_EQ(value_of(pairs, "sw_os"), qx::utils::Os_Info().os_version());
  EXPECT_EQ(value_of(pairs, "sw_os_bit"), bits);
  EXPECT_EQ(value_of(pairs, "sw_browser"), "chrome,chrome|firefox|ie");
  EXPECT_EQ(value_of(pairs, "ext_2"), "r id#\u00e9");
  EXPECT_EQ(value_of(pairs, "ext_3"), "0-0");
  // Encoded exactly once; the browser text in the form that encodes "." too.
  EXPECT_EQ(raw_value(seen[0].query, "pid"), bits == "64" ? "p%261%3D2" : "thirty-two");
  EXPECT_EQ(raw_value(seen[0].query, "hw_cpu"), "BFEBFBFF%20000906EA");
  EXPECT_EQ(raw_value(seen[0].query, "ext_2"), "r%20id%23%C3%A9");
  EXPECT_EQ(raw_value(seen[0].query, "sw_browser"), "chrome%2Cchrome%7Cfirefox%7Cie");
  EXPECT_EQ(raw_value(seen[0].query, "ver"), kVersion);
}

TEST_F(StartReportTest, ScreenIsZeroWithoutADisplay) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  report(0, 13, 0);
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  const auto pairs = decode_query(seen[0].query);
  EXPECT_EQ(value_of(pairs, "hw_w"), "0");
  EXPECT_EQ(value_of(pairs, "hw_h"), "0");
}

TEST_F(StartReportTest, ExtIsEncodedWholeUnlessTheOperationIsOw) {
  report(0, 13, 0, "menu", "a.b&c");
  report(0, 13, 0, "OW", "partner-7");
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(raw_value(seen[0].query, "ext"), "a%2Eb%26c");
  EXPECT_EQ(value_of(decode_query(seen[0].query), "user_op"), "menu");
  EXPECT_EQ(keys_of(decode_query(seen[0].query)).back(), "ext_3");
  const auto ow = decode_query(seen[1].query);
  EXPECT_EQ(value_of(ow, "pid"), "partner-7");
  EXPECT_EQ(raw_value(seen[1].query, "ext"), "<missing>");
}

TEST_F(StartReportTest, ExitReportSendsSecondsSinceStartAndTriesOnce) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  service_.server().on("/client_initial", Reply::reset_connection());
  report(1, 13, 0);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  const auto pairs = decode_query(seen[0].query);
  EXPECT_EQ(value_of(pairs, "log_type"), "2000000");
  EXPECT_GE(std::stoi(value_of(pairs, "last_time")), 1);
}

TEST_F(StartReportTest, UnreachableServiceGetsElevenTriesForTheStartReport) {
  service_.server().on("/client_initial", Reply::reset_connection());
  report(0, 13, 0);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 11u);
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].target, seen[0].target);
    EXPECT_GE(seen[i].received - seen[i - 1].received, std::chrono::milliseconds(15)) << i;
  }
  // Nothing is stored for this system's own kind.
  EXPECT_FALSE(qx::utils::path_exists(qx::utils::get_app_data_path(1, false) + "/logs"));
}

TEST_F(StartReportTest, AnyHttpStatusCountsAsDelivered) {
  service_.server().on("/client_initial", Reply::text(500, "down"));
  report(0, 13, 0);
  EXPECT_EQ(reports().size(), 1u);
}

struct Outcome {
  int log_type;
  int cid;
  int reason;
  bool sent;
  const char* log_type_text;
  const char* reason_text;
};

TEST_F(StartReportTest, OutOfRangeArgumentsSendNothing) {
  const Outcome cases[] = {
      {7, 13, 0, false, "", ""},        {-1, 13, 0, false, "", ""},      {0, 18, 0, false, "", ""},
      {0, -1, 0, false, "", ""},        {0, 13, 12, false, "", ""},      {0, 13, -1, false, "", ""},
      {0, 13, 11, true, "1000000", "recommend"}, {5, 13, 3, true, "8000000", "software"},
  };
  for (const Outcome& c : cases) {
    const size_t before = reports().size();
    report(c.log_type, c.cid, c.reason);
    const auto seen = reports();
    ASSERT_EQ(seen.size(), before + (c.sent ? 1 : 0)) << c.log_type << " " << c.cid << " " << c.reason;
    if (!c.sent) continue;
    const auto pairs = decode_query(seen.back().query);
    EXPECT_EQ(value_of(pairs, "log_type"), c.log_type_text);
    EXPECT_EQ(value_of(pairs, "start_reason"), c.reason_text);
  }
}

TEST_F(StartReportTest, TraceOnlyTypeWritesOneLineAndSendsNothing) {
  palvo::test::TraceCapture capture;
  log_.set_type6_enabled(true);
  report(8100000, 13, 0);
  log_.report_bigdata_initial(8100000, 13, kVersion, "", "", 0, "", true);
  EXPECT_NE(capture.text().find("8100000: report_bigdata_initial(run,1,0)"), std::string::npos) << capture.text();
  EXPECT_NE(capture.text().find("8100000: report_bigdata_initial(start,1,0)"), std::string::npos) << capture.text();
  EXPECT_TRUE(reports().empty());
}

TEST_F(StartReportTest, GatedTypeGoesOutOnceWhenOpenWithItsOwnReason) {
  report(6, 13, 0);
  EXPECT_TRUE(reports().empty());
  log_.set_type6_enabled(true);
  report(6, 13, 0);
  EXPECT_TRUE(reports().empty());
  log_.set_type6_gate(true);
  log_.set_type6_start_reason(9);
  report(6, 13, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_TRUE(log_.type6_sent());
  const auto pairs = decode_query(reports()[0].query);
  EXPECT_EQ(value_of(pairs, "log_type"), "8100000");
  EXPECT_EQ(value_of(pairs, "start_reason"), "systime");
  report(6, 13, 0);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(StartReportTest, FirstStartGateLetsOneReportThrough) {
  report(0, 13, 0, "FST");
  EXPECT_TRUE(reports().empty());
  write_text(HKEY_CURRENT_USER, kPalvoKey, L"FST", L"0");
  report(0, 13, 0, "FST");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(value_of(decode_query(reports()[0].query), "user_op"), "FST");
  EXPECT_EQ(ReadRegEdit(HKEY_CURRENT_USER, kPalvoKey).get_string(L"FST"), L"1");
  report(0, 13, 0, "FST");
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(StartReportTest, DayCountsFollowTheServerClock) {
  // The site's clock is 30 s ahead: values between the two clocks count by the site's.
  service_.server().on("/", Reply::text(200, "home").with_date(palvo::test::http_date(30)));
  struct Case {
    long ftime_offset;  // seconds from now; 0 = not set
    long ntime_offset;
    const char* expected;
  };
  const Case cases[] = {
      {-2 * 86400 + 15, -86400 + 15, "2-1"},
      {-5 * 86400 - 100, 3600, "5-0"},
      {0, 0, "0-0"},
  };
  for (const Case& c : cases) {
    const long now = static_cast<long>(std::time(nullptr));
    RegEdit palvo(HKEY_CURRENT_USER, kPalvoKey, true);
    RegEdit client(HKEY_CURRENT_USER, kClientKey, true);
    palvo.write_dword(L"ftime", c.ftime_offset == 0 ? 0 : static_cast<uint32_t>(now + c.ftime_offset));
    client.write_dword(L"ntime", c.ntime_offset == 0 ? 0 : static_cast<uint32_t>(now + c.ntime_offset));
    report(0, 13, 0);
    EXPECT_EQ(value_of(decode_query(reports().back().query), "ext_3"), c.expected) << c.ftime_offset;
  }
}

TEST(BrowserTextTest, DefaultAndInstalledBrowsers) {
  struct Case {
    const wchar_t* user_command;
    const wchar_t* machine_command;
    std::vector<std::pair<RegistryRoot, std::wstring>> programs;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, {}, "ie,ie"},
      {L"\"/opt/google/chrome/chrome\" %1",
       nullptr,
       {{HKEY_LOCAL_MACHINE, L"Google Chrome"}, {HKEY_CURRENT_USER, L"Mozilla Firefox 115"}},
       "chrome,chrome|firefox|ie"},
      {nullptr, L"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE %1", {}, "ie,ie"},
      {L"/usr/bin/epiphany %u", L"/usr/bin/firefox", {}, "other,ie"},
      {nullptr, L"/usr/bin/firefox %u", {{HKEY_CURRENT_USER, L"Opera Stable"}}, "firefox,opera|ie"},
      {nullptr,
       nullptr,
       {{HKEY_CURRENT_USER, L"360\u5b89\u5168\u6d4f\u89c8\u5668 13"},
        {HKEY_LOCAL_MACHINE, L"Google Chrome \u66f4\u65b0"},
        {HKEY_LOCAL_MACHINE, L"Safari"},
        {HKEY_LOCAL_MACHINE, L"Some Editor"}},
       "ie,safari|360|ie"},
  };
  big_data_Log log;
  for (const Case& c : cases) {
    clear_registry();
    if (c.user_command != nullptr)
      write_text(HKEY_CURRENT_USER, L"Software\\Classes\\http\\shell\\open\\command", L"", c.user_command);
    if (c.machine_command != nullptr)
      write_text(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", L"", c.machine_command);
    int id = 0;
    for (const auto& [root, name] : c.programs) add_program(root, L"p" + std::to_wstring(++id), name);
    EXPECT_EQ(log.browser_list(), c.expected) << c.expected;
  }
}

}  // namespace

namespace {

// The first value of `key` in a "key : value" file of the kernel; "" when missing.
std::string kernel_value(const char* file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, key.size(), key) != 0) continue;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

TEST(MachineValuesTest, ProcessorMemoryAndAddressComeFromTheKernel) {
  const std::string model = kernel_value("/proc/cpuinfo", "model name");
  EXPECT_EQ(big_data_Log::cpu_name(), model.empty() ? "0" : model);
  // "MemTotal:  16315772 kB"
  const long long total_kib = std::stoll(kernel_value("/proc/meminfo", "MemTotal"));
  EXPECT_EQ(big_data_Log::memory_size(), std::to_string(total_kib / 1024));
  EXPECT_TRUE(std::regex_match(big_data_Log::mac_hex(), std::regex("[0-9a-f]{12}"))) << big_data_Log::mac_hex();
}

}  // namespace
