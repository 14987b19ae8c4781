// Capture reports against the loopback usage-report service.

#include "usage/big_data_log.h"

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "net/wininet_http.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::decode_query;
using palvo::test::keys_of;
using palvo::test::Reply;
using palvo::test::UsageService;
using palvo::test::value_of;

class CaptureReportTest : public ::testing::Test {
 protected:
  std::vector<palvo::test::RecordedRequest> reports() const { return service_.requests_to("/clt_capture"); }

  UsageService service_;
  big_data_Log log_;
};

TEST_F(CaptureReportTest, OnlyVersionGivesVersionAndTheBlocksPeerId) {
  big_data_Log::CaptureInfo info;
  info.ver = "1.0.6.8188";
  log_.report_bigdata_capture(info, false);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_TRUE(std::regex_match(seen[0].query, std::regex("ver=1\\.0\\.6\\.8188&peerid=[0-9A-F]{40}")))
      << seen[0].query;
}

TEST_F(CaptureReportTest, EveryMemberGoesOutInTheServicesOrder) {
  big_data_Log::CaptureInfo info;
  std::string big_data_Log::CaptureInfo::*members[] = {
      &big_data_Log::CaptureInfo::ver,   &big_data_Log::CaptureInfo::peerid, &big_data_Log::CaptureInfo::ctype,
      &big_data_Log::CaptureInfo::ctime, &big_data_Log::CaptureInfo::cinfo,  &big_data_Log::CaptureInfo::cw,
      &big_data_Log::CaptureInfo::ch,    &big_data_Log::CaptureInfo::quality, &big_data_Log::CaptureInfo::stype,
      &big_data_Log::CaptureInfo::fdis,  &big_data_Log::CaptureInfo::btime,  &big_data_Log::CaptureInfo::bsc,
      &big_data_Log::CaptureInfo::esc,   &big_data_Log::CaptureInfo::favg,   &big_data_Log::CaptureInfo::fsize,
      &big_data_Log::CaptureInfo::ftype, &big_data_Log::CaptureInfo::ftime,  &big_data_Log::CaptureInfo::fcount,
      &big_data_Log::CaptureInfo::ecode, &big_data_Log::CaptureInfo::ext1,   &big_data_Log::CaptureInfo::ext2,
      &big_data_Log::CaptureInfo::ext3,  &big_data_Log::CaptureInfo::ext4,   &big_data_Log::CaptureInfo::ext5,
      &big_data_Log::CaptureInfo::ext6,  &big_data_Log::CaptureInfo::ext7,   &big_data_Log::CaptureInfo::ext8,
      &big_data_Log::CaptureInfo::ext};
  ASSERT_EQ(sizeof members / sizeof members[0], 28u);
  int n = 0;
  for (auto member : members) info.*member = "value" + std::to_string(++n);
  log_.report_bigdata_capture(info, false);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  const auto pairs = decode_query(seen[0].query);
  EXPECT_EQ(keys_of(pairs),
            (std::vector<std::string>{"ver",   "peerid", "ctype", "ctime", "cinfo", "cw",    "ch",
                                      "btime", "bsc",    "esc",   "quality", "stype", "fdis", "favg",
                                      "fsize", "ftype",  "ftime", "fcount", "ecode", "ext1", "ext2",
                                      "ext3",  "ext4",   "ext5",  "ext6",  "ext7",  "ext8",  "ext"}));
  EXPECT_EQ(value_of(pairs, "peerid"), "value2");
  EXPECT_EQ(value_of(pairs, "btime"), "value11");
  EXPECT_EQ(value_of(pairs, "quality"), "value8");
  EXPECT_EQ(value_of(pairs, "ext"), "value28");
}

TEST_F(CaptureReportTest, EmptyVersionSendsNothing) {
  big_data_Log::CaptureInfo info;
  info.ctype = "2";
  info.ext1 = "boot_origin";
  log_.report_bigdata_capture(info, false);
  log_.report_bigdata_capture(info, true);
  // A later report on the same pool shows that nothing went before it.
  info.ver = "9";
  log_.report_bigdata_capture(info, true);
  ASSERT_TRUE(service_.wait_for("/clt_capture", 1, std::chrono::seconds(10)));
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(value_of(decode_query(seen[0].query), "ver"), "9");
}

TEST_F(CaptureReportTest, ReservedCharactersArriveAsTheyWere) {
  big_data_Log::CaptureInfo info;
  info.ver = "1.0.6.8188";
  info.ctype = "2";
  info.ext1 = "boot_origin";
  info.ext2 = "&x=1 =%";
  info.peerid = "peer+id/\xE7\x94\xBB";
  log_.report_bigdata_capture(info, false);
  const auto seen = reports();
  ASSERT_EQ(seen.size(), 1u);
  const auto pairs = decode_query(seen[0].query);
  EXPECT_EQ(keys_of(pairs), (std::vector<std::string>{"ver", "peerid", "ctype", "ext1", "ext2"}));
  EXPECT_EQ(value_of(pairs, "ext2"), "&x=1 =%");
  EXPECT_EQ(value_of(pairs, "peerid"), "peer+id/\xE7\x94\xBB");
}

TEST_F(CaptureReportTest, PostedReportKeepsTheRecordAsItWasWhenPosted) {
  // The first report holds the pool until the second one is posted and its record changed.
  service_.server().on_sequence("/clt_capture", {Reply::stalled(std::chrono::milliseconds(300), Reply::text(200, "ok")),
                                                 Reply::text(200, "ok")});
  big_data_Log::CaptureInfo info;
  info.ver = "1";
  info.ext1 = "begin_record";
  log_.report_bigdata_capture(info, true);
  info.ext1 = "end_record";
  log_.report_bigdata_capture(info, true);
  info.ext1 = "changed";
  info.ver.clear();
  ASSERT_TRUE(service_.wait_for("/clt_capture", 2, std::chrono::seconds(10)));
  const auto seen = reports();
  EXPECT_EQ(value_of(decode_query(seen[0].query), "ext1"), "begin_record");
  EXPECT_EQ(value_of(decode_query(seen[1].query), "ext1"), "end_record");
  EXPECT_EQ(value_of(decode_query(seen[1].query), "ver"), "1");
}

// A service that trickles its header lines (a hundred seconds' worth) keeps a try only until the
// try's bound: the next try goes out after its pause, and the report queued behind follows.
TEST_F(CaptureReportTest, TrickledHeadersHoldATryOnlyUntilItsBound) {
  service_.server().on_sequence("/clt_capture", {Reply::dripping_headers(200, std::chrono::milliseconds(500)),
                                                 Reply::text(200, "ok")});
  big_data_Log::CaptureInfo info;
  info.ver = "1";
  info.ext1 = "trickled";
  log_.report_bigdata_capture(info, true);
  info.ext1 = "queued";
  log_.report_bigdata_capture(info, true);
  ASSERT_TRUE(service_.wait_for("/clt_capture", 3, std::chrono::seconds(30)));
  const auto seen = reports();
  EXPECT_LT(seen[1].received - seen[0].received, 2 * std::chrono::milliseconds(WinInet_Http::kDefaultTotalMs));
  EXPECT_EQ(value_of(decode_query(seen[1].query), "ext1"), "trickled");
  EXPECT_EQ(value_of(decode_query(seen[2].query), "ext1"), "queued");
}

TEST_F(CaptureReportTest, UnreachableServiceGetsElevenTriesThenTheErrorLine) {
  using LM = qx::common::Log_Manager;
  palvo::test::TraceCapture capture;
  LM::instance()->configure(LM::DEBUGER, 0, LM::LM_ERROR);
  service_.server().on("/clt_capture", Reply::reset_connection());
  big_data_Log::CaptureInfo info;
  info.ver = "1";
  log_.report_bigdata_capture(info, false);
  LM::instance()->configure(0, 0, 0);
  EXPECT_EQ(reports().size(), 11u);
  EXPECT_NE(capture.text().find("big_data_Log_capture report_bigdata_capture report error"), std::string::npos)
      << capture.text();
}

}  // namespace
