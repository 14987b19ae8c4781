// The browser text of the start report: the default browser, then the installed ones.

#include <string>
#include <utility>
#include <vector>

#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "usage/big_data_log_imp.h"

namespace {

const wchar_t kHttpCommandKey[] = L"Software\\Classes\\http\\shell\\open\\command";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string lowered(std::string text) {
  qx::utils::to_lower(text.data(), static_cast<int>(text.size()));
  return text;
}

std::string default_value(RegistryRoot root) {
  return qx::utils::wstring_to_utf8(ReadRegEdit(root, kHttpCommandKey).get_string(L""));
}

}  // namespace

std::string big_data_Log::Imp::default_browser() const {
  std::string command = default_value(HKEY_CURRENT_USER);
  if (command.empty()) command = default_value(HKEY_LOCAL_MACHINE);
  if (command.empty()) return "ie";
  command = lowered(command);
  if (command.find("iexplore") != std::string::npos) return "ie";
  for (const BrowserEntry& entry : browsers)
    if (command.find(entry.command_fragment) != std::string::npos) return entry.short_name;
  return "other";
}

std::string big_data_Log::Imp::match_browser(const std::string& display_name) const {
  if (display_name.find("更新") != std::string::npos) return std::string();
  const std::string name = lowered(display_name);
  for (const BrowserEntry& entry : browsers)
    if (name.find(lowered(entry.display_fragment)) != std::string::npos) return entry.short_name;
  return std::string();
}

std::string big_data_Log::Imp::installed_browsers() const {
  std::vector<std::pair<std::string, std::string>> programs;
  ReadRegEdit(HKEY_LOCAL_MACHINE, kUninstallKey).enum_uninstall(programs);
  ReadRegEdit(HKEY_CURRENT_USER, kUninstallKey).enum_uninstall(programs);
  std::string list;
  for (const auto& program : programs) {
    const std::string name = match_browser(program.first);
    if (!name.empty()) list += name + "|";
  }
  if (!list.empty()) list.pop_back();
  return list;
}

std::string big_data_Log::Imp::browser_list() const {
  const std::string installed = installed_browsers();
  return default_browser() + (installed.empty() ? ",ie" : "," + installed + "|ie");
}
