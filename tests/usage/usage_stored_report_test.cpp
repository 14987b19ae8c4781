// Start reports of the desktop client's kind that fail are stored zipped and sent again later.

#include "usage/big_data_log.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/buffer.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/files/file_ops.h"
#include "framework/zip/zip_archive.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::Reply;
using palvo::test::UsageService;

const char kDefaultPassword[] = "morvexdaln";

std::string logs_folder() { return qx::utils::path_join(qx::utils::get_app_data_path(), "logs"); }

std::vector<std::string> stored_files() {
  std::vector<std::string> names;
  qx::utils::FileFind find;
  qx::utils::FileFind::Entry entry {};
  const std::string pattern = logs_folder() + "/*";
  for (bool found = find.find(pattern.c_str(), &entry); found; found = find.next(&entry)) names.push_back(entry.name);
  return names;
}

// The stored file's text, unpacked with `password`; "<unreadable>" when that fails.
std::string unpack(const std::string& name, const std::string& password) {
  qx::common::Buffer packed;
  qx::common::Buffer text;
  if (qx::utils::read_file(qx::utils::path_join(logs_folder(), name), packed, false) < 0 ||
      qx::utils::unzip_first(packed.read_ptr(), packed.size(), text, password) != 0)
    return "<unreadable>";
  return std::string(reinterpret_cast<const char*>(text.read_ptr()), text.size());
}

void store(const std::string& name, const std::string& text, const std::string& password) {
  qx::common::Buffer packed;
  ASSERT_EQ(qx::utils::zip_buffer(text.data(), static_cast<uint32_t>(text.size()), packed, password), 0);
  ASSERT_EQ(qx::utils::ensure_directory_path(logs_folder()), 0);
  ASSERT_GT(qx::utils::write_file(reinterpret_cast<const char*>(packed.read_ptr()), static_cast<int>(packed.size()),
                                  qx::utils::path_join(logs_folder(), name), false),
            0);
}

// First tries of a report, not resends.
size_t first_tries(const UsageService& service) {
  size_t count = 0;
  for (const auto& request : service.requests_to("/client_initial"))
    if (request.query.find("ext_1=offline") == std::string::npos) ++count;
  return count;
}

class StoredReportTest : public ::testing::Test {
 protected:
  StoredReportTest() { palvo::test::remove_tree(logs_folder()); }
};

TEST_F(StoredReportTest, FailedDesktopClientReportIsStoredWithTheConfiguredPassword) {
  UsageService service;
  service.services().write({{"usage_report_url", service.server().base_url()},
                            {"desktop_site_url", service.server().url("/")},
                            {"usage_report_retry_ms", "5"},
                            {"usage_report_zip_password", "an0ther-Pass"}});
  service.server().on("/client_initial", Reply::reset_connection());
  big_data_Log log;
  log.report_bigdata_initial(0, 0, "1.0.6.8188", "", "", 0, "", false);
  EXPECT_EQ(first_tries(service), 11u);
  const auto files = stored_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("send_initiallog_err-[0-9]+-1\\.log"))) << files[0];
  const std::string url = unpack(files[0], "an0ther-Pass");
  EXPECT_EQ(url, service.server().base_url() + service.requests_to("/client_initial")[0].target);
  EXPECT_EQ(unpack(files[0], kDefaultPassword), "<unreadable>");
}

TEST_F(StoredReportTest, ResendSendsOnceMarkedOfflineAndRemovesWhatWasDelivered) {
  UsageService service;
  const std::string first = service.server().base_url() + "/client_initial?cid=&ver=1&log_type=1000000";
  const std::string second = service.server().base_url() + "/client_initial?cid=&ver=2&log_type=1000000";
  store("send_initiallog_err-100-1.log", first, kDefaultPassword);
  store("send_initiallog_err-200-2.log", second, kDefaultPassword);
  big_data_Log log;
  service.server().on("/client_initial", Reply::reset_connection());
  log.resend_failed_reports();
  EXPECT_EQ(service.requests_to("/client_initial").size(), 2u);
  EXPECT_EQ(stored_files().size(), 2u);

  // The next start report of that kind sends the stored ones again first, on the resend pool.
  service.server().on("/client_initial", Reply::text(200, "ok"));
  log.report_bigdata_initial(0, 0, "3", "", "", 0, "", false);
  ASSERT_TRUE(service.wait_for("/client_initial", 5, std::chrono::seconds(10)));
  std::vector<std::string> resent;
  for (const auto& request : service.requests_to("/client_initial"))
    if (request.query.find("ext_1=offline") != std::string::npos) resent.push_back(request.target);
  EXPECT_EQ(resent, (std::vector<std::string>{"/client_initial?cid=&ver=1&log_type=1000000&ext_1=offline",
                                              "/client_initial?cid=&ver=2&log_type=1000000&ext_1=offline",
                                              "/client_initial?cid=&ver=1&log_type=1000000&ext_1=offline",
                                              "/client_initial?cid=&ver=2&log_type=1000000&ext_1=offline"}));
  for (int i = 0; i < 500 && !stored_files().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(stored_files().empty());
}

TEST_F(StoredReportTest, ResendSkipsFilesThatAreNotOurReports) {
  UsageService service;
  palvo::test::HttpTestServer elsewhere;
  elsewhere.on("/client_initial", Reply::text(200, "ok"));
  store("send_initiallog_err-1-1.log", elsewhere.url("/client_initial?cid=x"), kDefaultPassword);
  store("send_initiallog_err-2-2.log", service.server().url("/other?cid=x"), kDefaultPassword);
  store("send_initiallog_err-3-3.log", service.server().url("/client_initial?cid=x"), "wrong password");
  store("send_initiallog_err-4-4.log", service.server().url("/client_initial?cid=") + std::string(70000, 'a'),
        kDefaultPassword);
  ASSERT_GT(qx::utils::write_file("not a zip", 9, logs_folder() + "/send_initiallog_err-5-5.log", false), 0);
  store("send_initiallog_err-6-6.log", service.server().url("/client_initial?cid=y"), kDefaultPassword);
  big_data_Log log;
  log.resend_failed_reports();
  EXPECT_EQ(elsewhere.request_count(), 0u);
  const auto seen = service.requests_to("/client_initial");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/client_initial?cid=y&ext_1=offline");
  EXPECT_EQ(service.requests_to("/other").size(), 0u);
  EXPECT_EQ(stored_files().size(), 5u);
}

}  // namespace
