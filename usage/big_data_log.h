#pragma once
// The process-wide usage reporter. It sends the client report "/client_initial" when the main
// window opens (log type 0) and closes (log type 1), and the capture reports "/clt_capture", as
// HTTP GET requests to the usage-report service, normally from its one-thread report pool.
//
//   big_data_Log* log = big_data_Log::instance();
//   log->report_bigdata_initial(0, 13, "1.0.6.8188", "", "", 0, "", true);
//   big_data_Log::CaptureInfo info;
//   info.ver = "1.0.6.8188"; info.ctype = "2"; info.ext1 = "boot_origin";
//   log->report_bigdata_capture(info, true);
//
// Every query value is percent-encoded exactly once. The service address is the services-file
// setting "usage_report_url"; "usage_report_retry_ms" sets the pause between tries (default 1000).
//
// Everything a report touches lives in the shared record `Imp`, so a report still running when
// the process ends never reaches a destroyed reporter. At exit the queued reports get 1.5 s
// (one try each), then the pools stop without waiting further.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/common/singleton.h"

class big_data_Log : public qx::common::Singleton<big_data_Log> {
 public:
  // One capture event. Each member is sent under the query key of its own name.
  struct CaptureInfo {
    std::string ver, peerid, ctype, ctime, cinfo, cw, ch, quality, stype, fdis, btime, bsc, esc, favg, fsize,
        ftype, ftime, fcount, ecode, ext1, ext2, ext3, ext4, ext5, ext6, ext7, ext8, ext;
  };

  // (display-name fragment, short name reported, default-browser command fragment)
  struct BrowserEntry {
    std::string display_fragment;
    std::string short_name;
    std::string command_fragment;
  };

  struct Imp;

  static constexpr int kLogTypeCount = 7;
  static constexpr int kClientKindCount = 18;
  static constexpr int kStartReasonCount = 12;
  // The log type that only writes a trace line.
  static constexpr int kTraceOnlyLogType = 8100000;
  // Reports waiting for the report pool beyond this drop the oldest waiting one.
  static constexpr size_t kMaxQueuedReports = 64;
  // How long the exit of the process waits for queued reports.
  static constexpr int kShutdownWaitMs = 1500;

  big_data_Log();
  virtual ~big_data_Log();
  big_data_Log(const big_data_Log&) = delete;
  big_data_Log& operator=(const big_data_Log&) = delete;

  // Stops both pools (the report pool first); nothing is sent afterwards.
  void stop();

  void report_bigdata_initial(int log_type, int cid, const std::string& ver, const std::string& user_op,
                              const std::string& ext, int start_reason, const std::string& peerid, bool async);
  void report_bigdata_capture(const CaptureInfo& info, bool async);

  void set_type6_enabled(bool value);
  void set_type6_gate(bool value);
  void set_type6_start_reason(int value);
  void set_type6_sent(bool value);
  bool type6_enabled() const;
  bool type6_gate() const;
  int type6_start_reason() const;
  bool type6_sent() const;

  // Texts of the tables; "" outside them (client kinds other than 13 have no text here).
  static const char* log_type_text(int index);
  static const char* start_reason_text(int index);
  static const char* client_kind_text(int index);
  const std::vector<BrowserEntry>& browsers() const;

  // Machine values. The processor's model name ("0" when unknown), the physical memory in MiB
  // ("0" on failure), the first adapter's address as 12 lower-case hex digits.
  static std::string cpu_name();
  static std::string memory_size();
  static std::string mac_hex();
  // The primary screen's size through the display named by $DISPLAY; 0 x 0 without one.
  static std::pair<int, int> screen_size();

  // "default,installed|...|ie" or "default,ie" (before percent-encoding).
  std::string browser_list() const;
  std::string default_browser() const;
  // Short names of the installed browsers, "|" between them; "" when none.
  std::string installed_browsers() const;
  // The short name a program's display name stands for; "" when none.
  std::string match_browser(const std::string& display_name) const;
  // The "Partner" value of a product's uninstall key; "" when missing.
  static std::string partner_id(const std::string& product);
  // True when the desktop client's "Path" exists.
  static bool client_installed();
  // "days since ftime-days since ntime" by the server's clock.
  static std::string day_counts();

  // Stored reports of the desktop client's kind: zipped into the "logs" folder of the data
  // folder, sent again by the resend pool.
  void save_failed_report(const std::string& url);
  void resend_failed_reports();

 private:
  // Stops the process-wide reporter (with the bounded wait) when the process exits.
  static void stop_at_exit() noexcept;

  std::shared_ptr<Imp> imp_;
};
