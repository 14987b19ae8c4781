#include "engine/output_naming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>

#include "platform/utf8.h"

namespace {

constexpr size_t kNameLimit = 100;  // wide characters, terminator included
constexpr off_t kProbeBytes = 102400000;

bool path_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::wstring output_file_name_at(std::time_t when, const std::string& file_type, const std::string& folder) {
  std::tm local{};
  ::localtime_r(&when, &local);
  const wchar_t* extension = file_type == "mp4" ? L".mp4" : L".flv";
  wchar_t stem[kNameLimit];
  std::swprintf(stem, kNameLimit, L"Palvo录屏%d-%d-%d-%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::wstring name = std::wstring(stem) + extension;
  if (folder.empty()) return name;
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (int n = 2; path_taken(prefix + wide_to_ansi(name).get()); ++n)
    name = std::wstring(stem) + L"-" + std::to_wstring(n) + extension;
  return name;
}

std::string numbered_output_path(const std::string& path, int number) {
  if (number <= 1) return path;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t end = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, end) + "-" + std::to_string(number) + path.substr(end);
}

void make_output_file_name(std::wstring& name, const std::string& file_type, const std::string& folder) {
  name = output_file_name_at(std::time(nullptr), file_type, folder);
}

std::unique_ptr<char[]> wide_to_ansi(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) qx::platform::append_utf8(narrow, static_cast<char32_t>(c));
  auto out = std::make_unique<char[]>(narrow.size() + 1);
  narrow.copy(out.get(), narrow.size());
  out[narrow.size()] = '\0';
  return out;
}

int preallocate_probe_file() {
  int fd = ::open("7F3F3062-9A48-4054-B8B7-3633A9EBCE43", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::posix_fallocate(fd, 0, kProbeBytes) != 0) {
    ::close(fd);
    return -1;
  }
  return ::close(fd);
}
