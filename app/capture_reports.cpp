#include "app/capture_reports.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/utils/safe_convert.h"
#include "framework/utils/server_time.h"
#include "framework/utils/text_convert.h"
#include "usage/big_data_log.h"

namespace {

constexpr char kVersion[] = "1.0.6.8188";
constexpr int kClientKind = 13;

// One thread for the reports that first ask the server's clock. Built after the usage reporter,
// so it is torn down before it; what is still waiting at exit is dropped.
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
    jobs_.push_back(std::move(job));
    wake_.notify_one();
  }
  ~ReportWorker() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      jobs_.clear();
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  ReportWorker() : thread_([this] { run(); }) {}
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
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
