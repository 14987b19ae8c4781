#include "usage/big_data_log.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/common/debug_trace.h"
#include "framework/common/log_manager.h"
#include "framework/identity/device_identity.h"
#include "framework/identity/peer_block.h"
#include "framework/process/process.h"
#include "framework/settings/reg_edit.h"
#include "framework/system/os_info.h"
#include "framework/text/text_convert.h"
#include "net/curl_global.h"
#include "platform/guarded_call.h"
#include "usage/big_data_log_imp.h"
#include "usage/usage_query.h"
#include "usage/usage_sender.h"

namespace {

constexpr const char* kLogTypes[big_data_Log::kLogTypeCount] = {"1000000", "2000000", "5000000", "6000000",
                                                                 "6500000", "8000000", "8100000"};
constexpr const char* kStartReasons[big_data_Log::kStartReasonCount] = {
    "no_reason", "user", "web", "software", "ext_plugin", "reg", "shortcut", "videolib", "lfile", "systime",
    "winserver", "recommend"};
// Only this system's own kind has a text here; the others keep their place.
constexpr int kOwnClientKind = 13;
constexpr const char* kOwnClientKindText = "korvel";
constexpr int kDesktopClientKind = 0;
constexpr int kStartLogType = 0;
constexpr int kExitLogType = 1;
constexpr int kGatedLogType = 6;
constexpr int kStartReportTries = 11;
constexpr int kCaptureReportTries = 11;
constexpr int kReportTimeoutMs = 5000;
constexpr auto kExitReportPause = std::chrono::milliseconds(100);

const wchar_t kPalvoKey[] = L"Software\\PalVo";

}  // namespace

// ---- construction and shutdown ----

big_data_Log::Imp::Imp() : caller(qx::utils::parent_process_name()) {
  browsers = {{"360安全浏览器", "360", "360"},
              {"世界之窗浏览器", "world", "world"},
              {"safari", "safari", "safari"},
              {"傲游浏览器", "maxthon", "maxthon"},
              {"mozilla firefox", "firefox", "firefox"},
              {"opera", "opera", "opera"},
              {"搜狗高速浏览器", "sogou", "sogou"},
              {"tencent traveler", "tt", "tt"},
              {"chrome", "chrome", "chrome"}};
  report_pool.init(1, 1, 1, "big_data_log");
  report_pool.start();
  resend_pool.init(1, 1, 1, "send_bigdata_errlog");
  resend_pool.start();
}

big_data_Log::Imp::~Imp() { shutdown(0); }

void big_data_Log::Imp::post(ReportQueue& queue, qx::common::Mpm& pool, std::function<void(Imp&)> task) {
  std::weak_ptr<Imp> weak = weak_from_this();
  queue.post(pool, [weak, task = std::move(task)] {
    if (std::shared_ptr<Imp> self = weak.lock()) task(*self);
    // Registered once a report has run, the hook runs at exit before the destructors of what
    // that report set up on first use, so no later report meets them destroyed.
    static std::once_flag hook_registered;
    std::call_once(hook_registered, [] { std::atexit(&big_data_Log::stop_at_exit); });
  });
}

void big_data_Log::Imp::shutdown(int wait_ms) {
  if (shut_down.exchange(true)) return;
  stop_signal->set();
  // The waiting reports make one try each within the bound; what is left then is dropped, and a
  // try still running is left to end on its own thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  const bool reports_done = reports.wait_idle(wait_ms);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const bool resends_done = resends.wait_idle(static_cast<int>(std::max<long long>(left.count(), 0)));
  reports.clear();
  resends.clear();
  report_pool.stop(reports_done ? qx::common::Mpm::JOIN_BOUNDED : 0);
  report_pool.fini();
  resend_pool.stop(resends_done ? qx::common::Mpm::JOIN_BOUNDED : 0);
  resend_pool.fini();
}

void big_data_Log::stop_at_exit() noexcept {
  // An exit handler, which nothing may leave: a fault is traced and the exit goes on.
  qx::platform::run_traced("big_data_Log", [] {
    if (big_data_Log* log = get()) log->imp_->shutdown(kShutdownWaitMs);
  });
}

big_data_Log::big_data_Log() : imp_(std::make_shared<Imp>()) {
  // Setting up the transfer library sets up its TLS library, which registers its own clean-up at
  // exit. The reporter's stop, registered after it, runs before it: a report still on its way at
  // exit never meets a cleaned-up TLS library.
  qx::utils::ensure_curl_global_init();
  std::atexit(&big_data_Log::stop_at_exit);
}

big_data_Log::~big_data_Log() { imp_->shutdown(kShutdownWaitMs); }

void big_data_Log::stop() { imp_->shutdown(0); }

// ---- tables and fields ----

const char* big_data_Log::log_type_text(int index) {
  return index >= 0 && index < kLogTypeCount ? kLogTypes[index] : "";
}

const char* big_data_Log::start_reason_text(int index) {
  return index >= 0 && index < kStartReasonCount ? kStartReasons[index] : "";
}

const char* big_data_Log::client_kind_text(int index) { return index == kOwnClientKind ? kOwnClientKindText : ""; }

const std::vector<big_data_Log::BrowserEntry>& big_data_Log::browsers() const { return imp_->browsers; }

void big_data_Log::set_type6_enabled(bool value) { imp_->type6_enabled = value; }
void big_data_Log::set_type6_gate(bool value) { imp_->type6_gate = value; }
void big_data_Log::set_type6_start_reason(int value) { imp_->type6_start_reason = value; }
void big_data_Log::set_type6_sent(bool value) { imp_->type6_sent = value; }
bool big_data_Log::type6_enabled() const { return imp_->type6_enabled; }
bool big_data_Log::type6_gate() const { return imp_->type6_gate; }
int big_data_Log::type6_start_reason() const { return imp_->type6_start_reason; }
bool big_data_Log::type6_sent() const { return imp_->type6_sent; }

// ---- start and exit reports ----

void big_data_Log::report_bigdata_initial(int log_type, int cid, const std::string& ver, const std::string& user_op,
                                          const std::string& ext, int start_reason, const std::string& peerid,
                                          bool async) {
  InitialReport report{log_type, cid, ver, user_op, ext, start_reason, peerid};
  if (!imp_->passes_checks(report, async)) return;
  if (!async) {
    imp_->send_initial(report);
    return;
  }
  imp_->post(imp_->reports, imp_->report_pool, [report](Imp& imp) {
    if (imp.passes_checks(report, false)) imp.send_initial(report);
  });
  if (log_type == kExitLogType) std::this_thread::sleep_for(kExitReportPause);
}

bool big_data_Log::Imp::passes_checks(const InitialReport& report, bool async) {
  if (report.log_type == kTraceOnlyLogType) {
    debug_trace("8100000: report_bigdata_initial(%s,%d,%d)", async ? "start" : "run", type6_enabled ? 1 : 0,
                type6_sent ? 1 : 0);
    return false;
  }
  if (report.log_type == kStartLogType && report.cid == kDesktopClientKind)
    post(resends, resend_pool, [](Imp& imp) { imp.resend_failed_reports(); });
  // Start reason 12 has no text: it is out of range like any other.
  if (report.log_type < 0 || report.log_type >= kLogTypeCount || report.cid < 0 || report.cid >= kClientKindCount ||
      report.start_reason < 0 || report.start_reason >= kStartReasonCount)
    return false;
  if (report.log_type == kGatedLogType && !(type6_enabled && !type6_sent && type6_gate)) return false;
  return true;
}

void big_data_Log::Imp::send_initial(const InitialReport& original) {
  InitialReport report = original;
  if (report.log_type == kGatedLogType) type6_sent = true;
  if ((report.cid == 1 || report.cid == 5) && !client_installed()) report.cid += 1;
  const std::string url = initial_url(report);
  if (url.empty()) return;
  UsageSendPlan plan;
  plan.tries = report.log_type == kStartLogType ? kStartReportTries : 1;
  plan.timeout_ms = kReportTimeoutMs;
  plan.pause_ms = usage_retry_pause_ms();
  if (send_usage_report(url, plan, stop_signal) || report.cid != kDesktopClientKind) return;
  qx::common::Log_Manager::instance()->log(qx::common::Log_Manager::LM_ERROR,
                                           "big_data_Log report_bigdata_initial report error\n");
  save_failed_report(url);
}

std::string big_data_Log::Imp::initial_url(const InitialReport& report) {
  UsageQuery query(usage_report_address(), "/client_initial");
  query.add("cid", client_kind_text(report.cid));
  std::string pid;
  // Kinds 3 and 17 report the partner of two other products that this system does not know.
  if (report.cid != 3 && report.cid != 17)
    pid = report.user_op == "OW" ? report.ext : partner_id("PalvoClient");
  query.add("pid", pid);
  query.add("peerid", report.peerid.empty() ? qx::utils::get_device_id(true) : report.peerid);
  query.add("ver", report.ver);
  query.add("log_type", log_type_text(report.log_type));
  query.add("start_reason",
            start_reason_text(report.log_type == kGatedLogType ? type6_start_reason.load() : report.start_reason));
  query.add("caller", caller);
  long long last_time = 0;
  if (report.log_type == kExitLogType)
    last_time = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_time).count();
  query.add("last_time", std::to_string(last_time));
  query.add("user_op", report.user_op.empty() ? "0" : report.user_op);
  if (report.user_op == "FST") {
    if (ReadRegEdit(HKEY_CURRENT_USER, kPalvoKey).get_string(L"FST") != L"0") return std::string();
    RegEdit(HKEY_CURRENT_USER, kPalvoKey, true).write_string(L"FST", L"1");
  }
  query.add("hw_cpu", qx::utils::read_cpu_id());
  query.add("hw_mem", qx::utils::read_bios_id());
  const std::pair<int, int> screen = screen_size();
  query.add("hw_w", std::to_string(screen.first));
  query.add("hw_h", std::to_string(screen.second));
  query.add("hw_mac", qx::utils::get_device_id(false));
  qx::utils::Os_Info os;
  query.add("sw_os", os.os_version());
  query.add("sw_os_bit", os.os_bits());
  query.add_encoded("sw_browser", qx::utils::url_encode(browser_list(), false));
  if (report.user_op != "OW" && !report.ext.empty()) query.add_encoded("ext", qx::utils::url_encode(report.ext, false));
  query.add("ext_2", qx::utils::wstring_to_utf8(ReadRegEdit(HKEY_CURRENT_USER, kPalvoKey).get_string(L"rid")));
  query.add("ext_3", day_counts());
  return query.url();
}

// ---- capture reports ----

namespace {

// The capture members after "ver" and "peerid", in the order the service expects them.
constexpr std::pair<const char*, std::string big_data_Log::CaptureInfo::*> kCaptureQueryOrder[] = {
    {"ctype", &big_data_Log::CaptureInfo::ctype},   {"ctime", &big_data_Log::CaptureInfo::ctime},
    {"cinfo", &big_data_Log::CaptureInfo::cinfo},   {"cw", &big_data_Log::CaptureInfo::cw},
    {"ch", &big_data_Log::CaptureInfo::ch},         {"btime", &big_data_Log::CaptureInfo::btime},
    {"bsc", &big_data_Log::CaptureInfo::bsc},       {"esc", &big_data_Log::CaptureInfo::esc},
    {"quality", &big_data_Log::CaptureInfo::quality}, {"stype", &big_data_Log::CaptureInfo::stype},
    {"fdis", &big_data_Log::CaptureInfo::fdis},     {"favg", &big_data_Log::CaptureInfo::favg},
    {"fsize", &big_data_Log::CaptureInfo::fsize},   {"ftype", &big_data_Log::CaptureInfo::ftype},
    {"ftime", &big_data_Log::CaptureInfo::ftime},   {"fcount", &big_data_Log::CaptureInfo::fcount},
    {"ecode", &big_data_Log::CaptureInfo::ecode},   {"ext1", &big_data_Log::CaptureInfo::ext1},
    {"ext2", &big_data_Log::CaptureInfo::ext2},     {"ext3", &big_data_Log::CaptureInfo::ext3},
    {"ext4", &big_data_Log::CaptureInfo::ext4},     {"ext5", &big_data_Log::CaptureInfo::ext5},
    {"ext6", &big_data_Log::CaptureInfo::ext6},     {"ext7", &big_data_Log::CaptureInfo::ext7},
    {"ext8", &big_data_Log::CaptureInfo::ext8},     {"ext", &big_data_Log::CaptureInfo::ext},
};

// The accelerator block's peer id as 40 upper-case hex digits; all zero without one.
std::string block_peer_id() {
  qx::utils::PeerId id;
  qx::common::PeerBlock& block = qx::common::PeerBlock::instance();
  if (block.open(qx::common::peer_read | qx::common::peer_write | qx::common::peer_create) < 0 ||
      block.get_info(&id, nullptr, nullptr) != 0)
    id.clear();
  return qx::utils::to_hex(id.data(), qx::utils::PeerId::kSize);
}

}  // namespace

void big_data_Log::report_bigdata_capture(const CaptureInfo& info, bool async) {
  if (info.ver.empty()) return;
  if (!async) {
    imp_->send_capture(info);
    return;
  }
  imp_->post(imp_->reports, imp_->report_pool, [info](Imp& imp) { imp.send_capture(info); });
}

void big_data_Log::Imp::send_capture(const CaptureInfo& info) {
  UsageQuery query(usage_report_address(), "/clt_capture");
  query.add("ver", info.ver);
  query.add("peerid", info.peerid.empty() ? block_peer_id() : info.peerid);
  for (const auto& [key, member] : kCaptureQueryOrder)
    if (!(info.*member).empty()) query.add(key, info.*member);
  UsageSendPlan plan;
  plan.tries = kCaptureReportTries;
  plan.timeout_ms = kReportTimeoutMs;
  plan.pause_ms = usage_retry_pause_ms();
  if (send_usage_report(query.url(), plan, stop_signal)) return;
  qx::common::Log_Manager::instance()->log(qx::common::Log_Manager::LM_ERROR,
                                           "big_data_Log_capture report_bigdata_capture report error\n");
}

// ---- members that hand over to the record ----

std::string big_data_Log::browser_list() const { return imp_->browser_list(); }
std::string big_data_Log::default_browser() const { return imp_->default_browser(); }
std::string big_data_Log::installed_browsers() const { return imp_->installed_browsers(); }
std::string big_data_Log::match_browser(const std::string& display_name) const {
  return imp_->match_browser(display_name);
}
void big_data_Log::save_failed_report(const std::string& url) { imp_->save_failed_report(url); }
void big_data_Log::resend_failed_reports() { imp_->resend_failed_reports(); }
