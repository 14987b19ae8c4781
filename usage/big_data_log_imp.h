#pragma once
// The usage reporter's shared record. Reports run on the pools with a reference to it (taken
// when they start), never with the reporter itself.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/common/mpm.h"
#include "usage/big_data_log.h"
#include "usage/report_queue.h"
#include "platform/named_event.h"

struct InitialReport {
  int log_type = 0;
  int cid = 0;
  std::string ver;
  std::string user_op;
  std::string ext;
  int start_reason = 0;
  std::string peerid;
};

struct big_data_Log::Imp : std::enable_shared_from_this<big_data_Log::Imp> {
  Imp();
  ~Imp();

  // Posts the task to the pool through its queue; the task gets the record when it runs, and
  // does not run when the record is gone.
  void post(ReportQueue& queue, qx::common::Mpm& pool, std::function<void(Imp&)> task);
  // Sets the stop signal, gives the waiting reports up to wait_ms, then stops both pools. Only
  // the first call does anything.
  void shutdown(int wait_ms);

  // The checks every start report passes before it is posted or sent.
  bool passes_checks(const InitialReport& report, bool async);
  void send_initial(const InitialReport& report);
  // The URL of a start report; "" when the "FST" gate stops it.
  std::string initial_url(const InitialReport& report);
  void send_capture(const CaptureInfo& info);

  std::string browser_list() const;
  std::string default_browser() const;
  std::string installed_browsers() const;
  std::string match_browser(const std::string& display_name) const;

  void save_failed_report(const std::string& url);
  void resend_failed_reports();

  const std::chrono::steady_clock::time_point start_time = std::chrono::steady_clock::now();
  std::string caller;
  std::vector<BrowserEntry> browsers;
  std::atomic<int> stored_count{0};
  std::atomic<bool> type6_sent{false};
  std::atomic<bool> type6_enabled{false};
  std::atomic<int> type6_start_reason{0};
  std::atomic<bool> type6_gate{false};
  // Set when the reporter stops: pauses end at once and no further try starts.
  std::atomic<bool> shut_down{false};
  const qx::platform::EventHandle stop_signal = std::make_shared<qx::platform::Event>(true, false);
  ReportQueue reports{"big_data_log", kMaxQueuedReports};
  ReportQueue resends{"send_bigdata_errlog", kMaxQueuedReports};
  // Destroyed first: the resend pool, then the report pool.
  qx::common::Mpm report_pool{false};
  qx::common::Mpm resend_pool{false};
};
