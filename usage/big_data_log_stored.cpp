// Start reports of the desktop client's kind that could not be delivered: each is kept zipped in
// the "logs" folder of the data folder and sent again by the resend pool.

#include <sys/time.h>

#include <ctime>
#include <map>
#include <string>

#include "framework/common/buffer.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/files/file_ops.h"
#include "framework/settings/service_settings.h"
#include "framework/zip/zip_archive.h"
#include "usage/big_data_log_imp.h"
#include "usage/usage_query.h"
#include "usage/usage_sender.h"

namespace {

constexpr const char* kStoredPrefix = "send_initiallog_err-";
// A stored file holds one zipped URL; anything larger is not ours.
constexpr uint64_t kMaxStoredFileBytes = 65536;
constexpr size_t kMaxStoredUrlBytes = 16384;
constexpr int kResendTimeoutMs = 4000;

std::string stored_reports_folder() { return qx::utils::path_join(qx::utils::get_app_data_path(), "logs"); }

// The archive password is a deployment setting ("usage_report_zip_password").
std::string stored_report_password() { return qx::utils::service_setting("usage_report_zip_password", "morvexdaln"); }

long long local_milliseconds_of_day() {
  timeval now {};
  ::gettimeofday(&now, nullptr);
  std::tm local {};
  const time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  return (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000LL + now.tv_usec / 1000;
}

// The URL a stored file holds; "" when it cannot be read, unpacked or is not one of our reports.
std::string read_stored_url(const std::string& path, const std::string& trusted_prefix) {
  if (qx::utils::file_size(path) > kMaxStoredFileBytes) return std::string();
  qx::common::Buffer packed;
  qx::common::Buffer url;
  if (qx::utils::read_file(path, packed, false) < 0 ||
      qx::utils::unzip_first(packed.read_ptr(), packed.size(), url, stored_report_password()) != 0 ||
      url.size() > kMaxStoredUrlBytes)
    return std::string();
  std::string text(reinterpret_cast<const char*>(url.read_ptr()), url.size());
  return text.compare(0, trusted_prefix.size(), trusted_prefix) == 0 ? text : std::string();
}

}  // namespace

void big_data_Log::Imp::save_failed_report(const std::string& url) {
  const std::string folder = stored_reports_folder();
  if (qx::utils::ensure_directory_path(folder) != 0) return;
  const std::string name = kStoredPrefix + std::to_string(local_milliseconds_of_day()) + "-" +
                           std::to_string(++stored_count) + ".log";
  qx::common::Buffer packed;
  if (qx::utils::zip_buffer(url.data(), static_cast<uint32_t>(url.size()), packed, stored_report_password()) != 0 ||
      packed.size() == 0)
    return;
  qx::utils::write_file(reinterpret_cast<const char*>(packed.read_ptr()), static_cast<int>(packed.size()),
                        qx::utils::path_join(folder, name), false);
}

void big_data_Log::Imp::resend_failed_reports() {
  const std::string folder = stored_reports_folder();
  // Only our own reports go out again, whatever a stored file says.
  const std::string trusted_prefix = usage_report_address() + "/client_initial?";
  std::map<std::string, std::string> urls;  // by file path, in path order
  qx::utils::FileFind find;
  qx::utils::FileFind::Entry entry {};
  const std::string pattern = qx::utils::path_join(folder, std::string("*") + kStoredPrefix + "*");
  for (bool found = find.find(pattern.c_str(), &entry); found; found = find.next(&entry)) {
    const std::string path = qx::utils::path_join(folder, entry.name);
    std::string url = read_stored_url(path, trusted_prefix);
    if (!url.empty()) urls[path] = std::move(url);
  }
  UsageSendPlan plan;
  plan.tries = 1;
  plan.timeout_ms = kResendTimeoutMs;
  for (const auto& [path, url] : urls) {
    if (stop_signal->is_set()) return;
    if (send_usage_report(url + "&ext_1=offline", plan, stop_signal) && qx::utils::path_exists(path))
      qx::utils::remove_path(path);
  }
}
