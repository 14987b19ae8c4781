// The usage reports of the window and its recordings, received by a loopback usage service.

#include <QLineEdit>

#include <atomic>

#include "tests/app/korvel_fixture.h"
#include "tests/usage/usage_report_support.h"

namespace palvo::test {
namespace {

class KorvelReports : public KorvelTest {
 protected:
  template <typename Condition>
  static bool poll(Condition done) {
    return wait_until(done, 10000);
  }
  UsageService& service_ = usage_;
};

TEST_F(KorvelReports, ARefusedStartReportsItsErrorCode) {
  open_window();
  ASSERT_TRUE(service_.wait_for("/client_initial", 1, std::chrono::seconds(10))) << "the start report";
  named_child<QLineEdit>(*window_, "lineEdit_path")->setText(QString::fromStdString(output_dir_ + "/gone"));
  place_frame(QRect(200, 150, 322, 242));
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(poll([&] { return !capture_reports(service_, "error_code").empty(); }));
  const QueryPairs report = capture_reports(service_, "error_code").front();
  EXPECT_EQ(value_of(report, "ecode"), "2001007");
  EXPECT_EQ(value_of(report, "ver"), "1.0.6.8188");
  EXPECT_EQ(value_of(report, "ctype"), "2");
}

TEST_F(KorvelReports, ARecordingReportsItsBeginAndEnd) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  open_window();
  choose("comboBox_type", 0);
  show_quadrants(QRect(200, 150, 322, 242));
  place_frame(QRect(200, 150, 322, 242));
  const int64_t started = static_cast<int64_t>(std::time(nullptr));
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_recording());
  // Pictures, not wall time: a loaded machine may serve fewer ticks than a second and a half holds.
  ASSERT_TRUE(wait_for_pictures(30));
  click(bar_button("pushButton_stop"));
  ASSERT_TRUE(poll([&] { return window_->capture_state() == 103; }));
  ASSERT_TRUE(poll([&] { return capture_reports(service_, "end_record").size() == 1; }));
  ASSERT_EQ(capture_reports(service_, "begin_record").size(), 1u);

  const QueryPairs begin = capture_reports(service_, "begin_record").front();
  const QueryPairs end = capture_reports(service_, "end_record").front();
  for (const QueryPairs* report : {&begin, &end}) {
    EXPECT_EQ(value_of(*report, "ftype"), "mp4") << "mp4 whatever the type";
    EXPECT_EQ(value_of(*report, "quality"), "100");
    EXPECT_EQ(value_of(*report, "stype"), "201");
    EXPECT_EQ(value_of(*report, "cinfo"), output_dir_);
    EXPECT_NEAR(std::atoll(value_of(*report, "btime").c_str()), started, 5);
  }
  EXPECT_TRUE(value_of(begin, "cw") == "" || value_of(begin, "cw") == "<missing>") << "no size before the end";
  EXPECT_EQ(value_of(end, "cw"), "322");
  EXPECT_EQ(value_of(end, "ch"), "242");
  const std::string file = qx::utils::wstring_to_utf8(window_->last_file());
  EXPECT_EQ(value_of(end, "fsize"), std::to_string(qx::utils::file_size(file)));
  EXPECT_GT(std::atoll(value_of(end, "ftime").c_str()), 1000000);
  EXPECT_GT(std::atoi(value_of(end, "fcount").c_str()), 20);
}

// The clock server stalls the begin report's query, dripping a page whose Date is far off: the
// query ends at its own bound without that clock, and the end report does not wait behind it.
TEST_F(KorvelReports, AStalledClockQueryHoldsNoOtherReport) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  std::atomic<bool> stall{false};
  std::atomic<int> stalled{0};
  service_.server().on_request("/", [&](const RecordedRequest&) {
    if (!stall) return Reply::text(200, "home");
    ++stalled;
    // A minute of page, a byte every 100 ms: no idle limit ends it.
    return Reply::dripping(std::string(600, 'x'), std::chrono::milliseconds(100)).with_date(http_date(1000));
  });
  open_window();
  ASSERT_TRUE(service_.wait_for("/client_initial", 1, std::chrono::seconds(10))) << "the start report";
  choose("comboBox_type", 0);
  place_frame(QRect(200, 150, 322, 242));
  const int64_t started = static_cast<int64_t>(std::time(nullptr));
  stall = true;
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_recording());
  ASSERT_TRUE(poll([&] { return stalled > 0; })) << "the begin report's clock query";
  click(bar_button("pushButton_stop"));
  ASSERT_TRUE(poll([&] { return window_->capture_state() == 103; }));
  stall = false;

  // Far inside the minute the stalled page takes.
  ASSERT_TRUE(wait_until([&] { return capture_reports(service_, "end_record").size() == 1; }, 20000))
      << "the end report waits behind the stalled query";
  ASSERT_TRUE(wait_until([&] { return capture_reports(service_, "begin_record").size() == 1; }, 20000))
      << "the stalled query was not ended by its bound";
  for (const char* event : {"begin_record", "end_record"}) {
    const QueryPairs report = capture_reports(service_, event).front();
    EXPECT_NEAR(std::atoll(value_of(report, "btime").c_str()), started, 5) << event << ": a clock from the stalled page";
  }
}

}  // namespace
}  // namespace palvo::test
