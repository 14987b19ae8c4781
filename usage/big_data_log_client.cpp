// What the start report tells about the desktop client: its partner, whether it is installed,
// and the days since it was first and last run.

#include <cstdint>
#include <ctime>
#include <string>

#include "framework/files/file_helpers.h"
#include "framework/system/os_info.h"
#include "framework/settings/reg_edit.h"
#include "net/server_time.h"
#include "framework/text/text_convert.h"
#include "usage/big_data_log.h"

namespace {

const wchar_t kPalvoKey[] = L"Software\\PalVo";
const wchar_t kClientKey[] = L"Software\\PalVo\\PalvoClient";
constexpr int64_t kSecondsPerDay = 86400;

int64_t days_since(uint32_t value, int64_t now) {
  if (value == 0 || value > now) return 0;
  return (now - value) / kSecondsPerDay;
}

}  // namespace

std::string big_data_Log::partner_id(const std::string& product) {
  const std::wstring base = qx::utils::Os_Info().os_bits() == "64"
                                ? L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                : L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  return qx::utils::wstring_to_utf8(
      ReadRegEdit(HKEY_LOCAL_MACHINE, base + qx::utils::utf8_to_wstring(product)).get_string(L"Partner"));
}

bool big_data_Log::client_installed() {
  const std::wstring path = ReadRegEdit(HKEY_CURRENT_USER, kClientKey).get_string(L"Path");
  return !path.empty() && qx::utils::wide_path_exists(path);
}

std::string big_data_Log::day_counts() {
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) + qx::utils::get_server_time_offset();
  const int64_t first = days_since(ReadRegEdit(HKEY_CURRENT_USER, kPalvoKey).get_dword(L"ftime"), now);
  const int64_t last = days_since(ReadRegEdit(HKEY_CURRENT_USER, kClientKey).get_dword(L"ntime"), now);
  return std::to_string(first) + "-" + std::to_string(last);
}
