#include "app/capture_reports.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/system/guarded_thread.h"
#include "framework/text/safe_convert.h"
#include "net/server_time.h"
#include "framework/text/text_convert.h"
#include "usage/big_data_log.h"

namespace {

constexpr char kVersion[] = "1.0.6.8188";
constexpr int kClientKind = 13;

// The reports that first ask the server's clock, each on a thread of its own: a stalled clock
// (one query takes at most kServerTimeLimitMs) never holds another report. Built after the
// usage reporter, so it is torn down before it, once the queries in flight have ended.
class ReportWorker {
 public:
  static ReportWorker& instance() {
    big_data_Log::instance();
    static ReportWorker worker;
    return worker;
  }
  void post(std::function<void()> job) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    join_finished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back({std::thread([job = std::move(job), done] {
                       // A fault loses this report, traced; the others go on.
                       qx::utils::run_guarded("CaptureReport", job);
                       done->store(true);
                     }),
                     done});
  }
  ~ReportWorker() {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (Job& job : jobs_) job.thread.join();
  }

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  ReportWorker() = default;
  void join_finished() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (!it->done->load()) {
        ++it;
        continue;
      }
      it->thread.join();
      it = jobs_.erase(it);
    }
  }

  std::mutex lock_;
  std::list<Job> jobs_;
  bool stopping_ = false;
};

big_data_Log::CaptureInfo capture_info(const char* event) {
  big_data_Log::CaptureInfo info;
  info.ver = kVersion;
  info.ctype = "2";
  info.ext1 = event;
  return info;
}

// The fields both recording reports share; btime is the low 32 bits of start + server offset.
big_data_Log::CaptureInfo recording_info(const char* event, const RecordingReport& report) {
  big_data_Log::CaptureInfo info = capture_info(event);
  info.cinfo = qx::utils::wstring_to_utf8(report.setting.save_dir);
  info.quality = qx::utils::to_string_or_empty<int>(report.setting.quality);
  info.stype = qx::utils::to_string_or_empty<int>(report.setting.sound_type);
  info.ftype = "mp4";
  info.bsc = report.begin_sc;
  return info;
}

void post_with_server_time(big_data_Log::CaptureInfo info, int64_t start_time) {
  ReportWorker::instance().post([info, start_time]() mutable {
    const int64_t server_time = start_time + qx::utils::get_server_time_offset();
    info.btime = qx::utils::to_string_or_empty<int>(static_cast<int>(static_cast<uint32_t>(server_time)));
    big_data_Log::instance()->report_bigdata_capture(info, true);
  });
}

}  // namespace

void report_boot_origin(const std::string& origin) {
  big_data_Log::CaptureInfo info = capture_info("boot_origin");
  info.ext2 = origin;
  big_data_Log::instance()->report_bigdata_capture(info, true);
}

void report_capture_error(int code) {
  if (code == 0) return;
  big_data_Log::CaptureInfo info = capture_info("error_code");
  info.ecode = qx::utils::to_string_or_empty<int>(code);
  big_data_Log::instance()->report_bigdata_capture(info, true);
}

void report_recording_begin(const RecordingReport& report) {
  post_with_server_time(recording_info("begin_record", report), report.start_time);
}

void report_recording_end(const RecordingReport& report) {
  big_data_Log::CaptureInfo info = recording_info("end_record", report);
  info.esc = report.end_sc;
  info.cw = qx::utils::to_string_or_empty<int>(report.capture_width);
  info.ch = qx::utils::to_string_or_empty<int>(report.capture_height);
  info.ctime = qx::utils::to_string_or_empty<long long>(report.elapsed_seconds);
  info.fsize = qx::utils::to_string_or_empty<long long>(static_cast<long long>(report.file_size));
  info.ftime = qx::utils::to_string_or_empty<long long>(report.duration_us);
  info.fcount = qx::utils::to_string_or_empty<int>(report.frame_count);
  post_with_server_time(info, report.start_time);
}

void report_client_start() {
  big_data_Log::instance()->report_bigdata_initial(0, kClientKind, kVersion, "", "", 0, "", true);
}

void report_client_exit() {
  big_data_Log::instance()->report_bigdata_initial(1, kClientKind, kVersion, "", "", 0, "", true);
}
