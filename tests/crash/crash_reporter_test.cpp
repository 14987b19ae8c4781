#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "framework/common/buffer.h"
#include "framework/files/file_helpers.h"
#include "framework/zip/zip_archive.h"
#include "crash/crash_dump.h"
#include "crash/crash_handler.h"
#include "platform/named_mutex.h"
#include "tests/crash/crash_test_support.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::HttpTestServer;
using palvo::test::RecordedRequest;
using palvo::test::Reply;
using palvo::test::ServicesFile;
using palvo::test::file_exists;
using palvo::test::read_whole;

constexpr const char* kQuery = "/zeb/log/feedback-query.php";
constexpr const char* kUpload = "/zeb/log/feedback-upload.php";
const std::string kLogBytes = "frame lines\ncrash text\r\n";
const std::string kDumpBytes = std::string("PLVDUMP\0binary\x01\x02", 16);
const std::string kInfo =
    "runstate=0&trigger=korvel&crashexe=korvel&crashdll=libc.so.6&code=C0000005&address=7F00001234&base=7F00000000"
    "&rva=1234&osv=6.1.0.0&korvel=1.0.6.8188";

std::string log_path() { return qx::utils::path_join(CCatchException::feedback_folder(), "crash_log.zip"); }
std::string dump_path() { return qx::utils::path_join(CCatchException::feedback_folder(), "crash_minidump.zip"); }

void write_crash_files(bool log, bool dump) {
  qx::utils::ensure_directory_path(CCatchException::feedback_folder());
  if (log) qx::utils::write_file(kLogBytes.data(), static_cast<int>(kLogBytes.size()), log_path(), false);
  if (dump) qx::utils::write_file(kDumpBytes.data(), static_cast<int>(kDumpBytes.size()), dump_path(), false);
}

std::string policy(const std::string& report, const std::string& type) {
  return "<?xml version=\"1.0\"?><reply><report>" + report + "</report><type>" + type + "</type></reply>";
}

std::string unzip(const std::string& body) {
  qx::common::Buffer out;
  if (qx::utils::unzip_first(body.data(), static_cast<uint32_t>(body.size()), out, "") != 0) return "<not a zip>";
  return std::string(reinterpret_cast<const char*>(out.read_ptr()), out.size());
}

// The item name of an upload: the third part of its key.
std::string item_of(const RecordedRequest& upload) {
  std::string key = upload.query.substr(upload.query.find("key=") + 4);
  std::vector<std::string> parts;
  for (size_t start = 0, dash;; start = dash + 1) {
    dash = key.find('-', start);
    parts.push_back(key.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
  }
  return parts.size() > 2 ? parts[2] : "";
}

std::vector<RecordedRequest> uploads_of(const HttpTestServer& server) {
  std::vector<RecordedRequest> uploads;
  for (const auto& r : server.requests()) {
    if (r.path == kUpload) uploads.push_back(r);
  }
  return uploads;
}

// How long the reporter waits on the service: patient limits that a loaded machine never
// reaches, or short ones for the cases in which the service stalls, so that they end quickly.
struct Limits {
  const char* query_timeout_ms;
  const char* query_total_ms;
  const char* upload_timeout_ms;
  const char* upload_total_ms;
};
constexpr Limits kPatient{"30000", "60000", "30000", "60000"};
constexpr Limits kShort{"300", "1500", "2000", "1500"};

// The service at url with those limits.
class CrashServices : public ServicesFile {
 public:
  explicit CrashServices(const std::string& url, const Limits& limits = kPatient)
      : ServicesFile({{"crash_report_url", url},
                      {"crash_query_timeout_ms", limits.query_timeout_ms},
                      {"crash_query_total_ms", limits.query_total_ms},
                      {"crash_upload_timeout_ms", limits.upload_timeout_ms},
                      {"crash_upload_total_ms", limits.upload_total_ms}}) {}
};

struct PolicyCase {
  const char* name;
  Reply reply;
  std::vector<std::string> uploads;  // item names in order
  bool service_stalls = false;
};

std::ostream& operator<<(std::ostream& out, const PolicyCase& c) { return out << c.name; }

class ReportPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ReportPolicyTest, UploadsWhatThePolicyAsksAndDeletesBothFiles) {
  const PolicyCase& c = GetParam();
  HttpTestServer server;
  server.on(kQuery, c.reply);
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url(), c.service_stalls ? kShort : kPatient);
  write_crash_files(true, true);
  palvo::test::TraceCapture trace;

  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), 0);

  auto uploads = uploads_of(server);
  std::vector<std::string> items;
  for (const auto& u : uploads) {
    items.push_back(item_of(u));
    EXPECT_EQ(u.method, "POST");
    EXPECT_EQ(u.header("Content-Type").rfind("text/xml", 0), 0u);
    EXPECT_EQ(unzip(u.body), item_of(u) == "LOG" ? kLogBytes : kDumpBytes);
  }
  EXPECT_EQ(items, c.uploads);
  EXPECT_FALSE(file_exists(log_path()));
  EXPECT_FALSE(file_exists(dump_path()));
  EXPECT_NE(trace.text().find("CCatchException::report_crash step end"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReportPolicyTest,
    ::testing::Values(
        PolicyCase{"log_and_dump", Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"), {"LOG", "DUMP"}},
        PolicyCase{"dump_only", Reply::text(200, policy("1", "DUMP"), "text/xml"), {"DUMP"}},
        PolicyCase{"log_twice", Reply::text(200, policy("1", "LOG|LOG"), "text/xml"), {"LOG", "LOG"}},
        PolicyCase{"report_two", Reply::text(200, policy("2", "LOG|DUMP"), "text/xml"), {}},
        PolicyCase{"empty_type", Reply::text(200, policy("1", ""), "text/xml"), {}},
        PolicyCase{"blank_around_report", Reply::text(200, policy(" 1 ", "LOG|DUMP"), "text/xml"), {}},
        PolicyCase{"not_xml", Reply::text(200, "report=1&type=LOG", "text/plain"), {}},
        PolicyCase{"two_mib_with_length", Reply::large(2 << 20, Reply::Framing::content_length), {}},
        PolicyCase{"two_mib_chunked", Reply::large(2 << 20, Reply::Framing::chunked), {}},
        PolicyCase{"never_answers",
                   Reply::stalled(std::chrono::seconds(20), Reply::text(200, policy("1", "LOG"), "text/xml")),
                   {},
                   true},
        // A slow drip stays under every idle limit; the query's total limit ends it.
        PolicyCase{"endless_drip", Reply::dripping(policy("1", "LOG") + std::string(4000, ' '),
                                                   std::chrono::milliseconds(100), 1),
                   {},
                   true}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST(CrashReporter, QueryCarriesTheKnownFieldsEncodedOnce) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG"), "text/xml"));
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url());
  write_crash_files(true, true);
  std::string info = kInfo + "&evil=1&crashdll=second";
  // A name the handler already encoded stays encoded once; a raw blank is encoded.
  info.replace(info.find("libc.so.6"), 9, "my lib%26x.so");

  ASSERT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", info, false), 0);
  ASSERT_EQ(server.request_count(), 2u);
  RecordedRequest query = server.requests()[0];
  EXPECT_EQ(query.method, "GET");
  std::regex shape(
      "qid=crash&pid=PalvoKorvel&os=[A-Za-z0-9_.]+&pf=(32|64)&peerid=[0-9A-F]{40}&time=\\d{4}(-\\d{2}){5}"
      "&runstate=0&trigger=korvel&crashexe=korvel&crashdll=my%20lib%26x.so&code=C0000005&address=7F00001234"
      "&base=7F00000000&rva=1234&osv=6.1.0.0&korvel=1.0.6.8188");
  EXPECT_TRUE(std::regex_match(query.query, shape)) << query.query;
  RecordedRequest upload = server.requests()[1];
  EXPECT_TRUE(std::regex_match(upload.query, std::regex("qid=crash&key=[0-9A-F]{40}-PalvoKorvel-LOG(-\\d{2,4}){6}")))
      << upload.query;
}

TEST(CrashReporter, TagOutsideTheAllowedSetSendsNothing) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG"), "text/xml"));
  CrashServices settings(server.base_url());
  for (const std::string& tag : std::vector<std::string>{"Palvo&x=1", "", std::string(65, 'a'), "bad tag"}) {
    write_crash_files(true, true);
    EXPECT_EQ(CCatchException::instance()->report_crash(tag, kInfo, false), 0) << tag;
    EXPECT_FALSE(file_exists(log_path()));
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(CrashReporter, NeitherFileGivesMinusOneAndNoRequest) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  CrashServices settings(server.base_url());
  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), -1);
  EXPECT_EQ(server.request_count(), 0u);
  // The reporter lock was given back.
  EXPECT_FALSE(qx::platform::NamedMutex::is_held("palvo-capture-crash"));
}

TEST(CrashReporter, SecondReporterWhileOneRunsGivesMinusOne) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  CrashServices settings(server.base_url());
  write_crash_files(true, true);
  qx::platform::NamedMutex first("palvo-capture-crash");
  ASSERT_TRUE(first.try_lock());
  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), -1);
  EXPECT_TRUE(file_exists(log_path()));
  EXPECT_TRUE(file_exists(dump_path()));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(CrashReporter, OnlyTheDumpPresentSendsTheDump) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url());
  write_crash_files(false, true);
  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), 0);
  auto uploads = uploads_of(server);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(item_of(uploads[0]), "DUMP");
  EXPECT_FALSE(file_exists(dump_path()));
}

TEST(CrashReporter, RefusedUploadsAndClosedPortStillDeleteTheFiles) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  server.on(kUpload, Reply::text(500, "no"));
  {
    CrashServices settings(server.base_url());
    write_crash_files(true, true);
    EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), 0);
    EXPECT_EQ(uploads_of(server).size(), 2u);  // the refused first upload does not stop the second
    EXPECT_FALSE(file_exists(log_path()));
  }
  palvo::test::ClosedPort closed;
  CrashServices settings(closed.url(""));
  write_crash_files(true, true);
  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), 0);
  EXPECT_FALSE(file_exists(log_path()));
  EXPECT_FALSE(file_exists(dump_path()));
}

// Each upload's reply drips a header line at a time, under the idle limit: the uploads' total limit
// ends each, and the reporter finishes and cleans up instead of waiting for minutes.
TEST(CrashReporter, SlowUploadRepliesEndAtTheTotalLimit) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  server.on(kUpload, Reply::dripping_headers(4000, std::chrono::milliseconds(100)));
  CrashServices settings(server.base_url(), kShort);
  write_crash_files(true, true);
  EXPECT_EQ(CCatchException::instance()->report_crash("PalvoKorvel", kInfo, false), 0);
  EXPECT_EQ(uploads_of(server).size(), 2u);
  EXPECT_FALSE(file_exists(log_path()));
  EXPECT_FALSE(file_exists(dump_path()));
}

TEST(CrashReporter, AsynchronousFormRunsOnTheHandlersPool) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "DUMP"), "text/xml"));
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url());
  write_crash_files(true, true);
  CCatchException* handler = CCatchException::instance();
  ASSERT_EQ(handler->install(0, "PalvoKorvel", nullptr), 0);
  EXPECT_EQ(handler->report_crash("PalvoKorvel", kInfo, true), 0);
  // Bounds a loaded machine meets: the job only has to end, not to end quickly.
  EXPECT_TRUE(server.wait_for_requests(2, std::chrono::seconds(30)));
  for (int i = 0; i < 1500 && (file_exists(log_path()) || file_exists(dump_path())); ++i) ::usleep(20000);
  EXPECT_FALSE(file_exists(log_path()));
  EXPECT_FALSE(file_exists(dump_path()));
  handler->uninstall();
}

TEST(CrashReporter, TimeTextIsLocalTimeInDashedFields) {
  std::string text = CCatchException::format_time(86400 * 365);
  EXPECT_TRUE(std::regex_match(text, std::regex("197[01]-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}"))) << text;
}

// A real crash, the real relaunch and the real reporter against the local service.
TEST(CrashReporter, CrashRelaunchReportAndUploadEndToEnd) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url());
  palvo::test::CrashRun run;
  int status = run.run(CRASH_HELPER_PATH, "null_write", {"CRASH_HELPER_RUN_REPORTER=1"});
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  std::string result_path = run.records() + "/report_result.txt";
  for (int i = 0; i < 400 && !file_exists(result_path); ++i) ::usleep(50000);
  ASSERT_EQ(read_whole(result_path), "0");
  EXPECT_FALSE(file_exists(run.log_path()));
  EXPECT_FALSE(file_exists(run.dump_path()));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, kQuery);
  EXPECT_NE(requests[0].query.find("&crashexe=crash_helper&"), std::string::npos) << requests[0].query;
  auto uploads = uploads_of(server);
  ASSERT_EQ(uploads.size(), 2u);
  std::string log = unzip(uploads[0].body);
  EXPECT_EQ(item_of(uploads[0]), "LOG");
  // The reporter named the frames: the faulting function appears in the uploaded text.
  EXPECT_NE(log.find("crash_here_null_write"), std::string::npos) << log.substr(0, 600);
  EXPECT_NE(log.find("crash report generating[V1.0]"), std::string::npos);
  qx::net::CrashDump dump;
  EXPECT_TRUE(qx::net::parse_crash_dump(unzip(uploads[1].body), dump));
}

// The crash service is plain HTTP by default: whatever the environment holds must not ride along
// in the dump's copy of the main thread's stack, at whose top the environment lives.
TEST(CrashReporter, UploadedFilesCarryNothingOfTheEnvironment) {
  HttpTestServer server;
  server.on(kQuery, Reply::text(200, policy("1", "LOG|DUMP"), "text/xml"));
  server.on(kUpload, Reply::text(200, "ok"));
  CrashServices settings(server.base_url());
  std::random_device random;
  char token[40];
  std::snprintf(token, sizeof token, "planted-%08x%08x%08x", random(), random(), random());
  palvo::test::CrashRun run;
  int status = run.run(CRASH_HELPER_PATH, "null_write",
                       {"CRASH_HELPER_RUN_REPORTER=1", std::string("PALVO_PLANTED_TOKEN=") + token});
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));

  std::string result_path = run.records() + "/report_result.txt";
  for (int i = 0; i < 400 && !file_exists(result_path); ++i) ::usleep(50000);
  ASSERT_EQ(read_whole(result_path), "0");
  auto uploads = uploads_of(server);
  ASSERT_EQ(uploads.size(), 2u);
  for (const auto& upload : uploads) {
    const std::string file = unzip(upload.body);
    EXPECT_EQ(file.find(token), std::string::npos) << item_of(upload) << " carries the planted token";
    EXPECT_EQ(file.find("PALVO_PLANTED_TOKEN"), std::string::npos) << item_of(upload);
  }
  // The dump still holds the stack below the environment.
  qx::net::CrashDump dump;
  ASSERT_TRUE(qx::net::parse_crash_dump(unzip(uploads[1].body), dump));
  EXPECT_GT(dump.stack.size(), 0u);
  EXPECT_GE(dump.stack_start, dump.signal.stack_pointer);
}

}  // namespace
