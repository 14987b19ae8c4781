#include "platform/fd_io.h"
#include "net/response_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "framework/common/buffer.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/files/file_ops.h"
#include "framework/digest/md5.h"
#include "framework/text/text_convert.h"

namespace {

std::mutex& cache_lock() {
  static std::mutex lock;
  return lock;
}

bool same_local_day(time_t a, time_t b) {
  std::tm ta{}, tb{};
  if (!localtime_r(&a, &ta) || !localtime_r(&b, &tb)) return false;
  return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday;
}

std::string existing_path_locked(const std::string& url) {
  std::string path = ResponseCachePath(url);
  return qx::utils::path_exists(path) ? path : std::string();
}

}  // namespace

std::string ResponseCacheFolder() { return qx::utils::path_join(qx::utils::get_app_data_path(1, true), "cache"); }

std::string ResponseCachePath(const std::string& url) {
  unsigned char digest[16];
  qx::utils::md5(url.data(), url.size(), digest);
  return qx::utils::path_join(ResponseCacheFolder(), qx::utils::to_hex(digest, sizeof digest));
}

std::string ExistingCachePath(const std::string& url, bool take_lock) {
  if (!take_lock) return existing_path_locked(url);
  std::lock_guard<std::mutex> guard(cache_lock());
  return existing_path_locked(url);
}

bool IsCacheStale(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  ::close(fd);
  return !ok || !same_local_day(info.st_mtime, std::time(nullptr));
}

bool ReadResponseCache(const std::string& url, std::string& body) {
  std::lock_guard<std::mutex> guard(cache_lock());
  std::string path = ResponseCachePath(url);
  if (IsCacheStale(path)) return false;
  qx::common::Buffer content;
  if (qx::utils::read_file(path, content, false) < 0) return false;
  body.clear();
  if (content.size() > 0) body.assign(reinterpret_cast<const char*>(content.read_ptr()), content.size());
  return true;
}

bool WriteResponseCache(const std::string& url, const std::string& body) {
  std::lock_guard<std::mutex> guard(cache_lock());
  const std::string folder = ResponseCacheFolder();
  if (qx::utils::ensure_directory_path(folder) != 0) return false;
  ::chmod(folder.c_str(), 0700);
  const std::string path = ResponseCachePath(url);
  // Written beside the target and renamed over it, so a reader sees the old or the new reply whole.
  std::string temp = qx::utils::path_join(folder, "tmp-XXXXXX");
  int fd = ::mkstemp(&temp[0]);  // 0600
  if (fd < 0) return false;
  bool ok = qx::platform::write_all(fd, body) && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  ::unlink(path.c_str());
  return false;
}

void RemoveResponseCache(const std::string& url) {
  std::lock_guard<std::mutex> guard(cache_lock());
  std::string path = existing_path_locked(url);
  if (!path.empty()) qx::utils::remove_path(path);
}

void ClearResponseCache() {
  std::lock_guard<std::mutex> guard(cache_lock());
  const std::string folder = ResponseCacheFolder();
  if (qx::utils::ensure_directory_path(folder) == 0) qx::utils::delete_directory_files(qx::utils::utf8_to_wstring(folder));
}
