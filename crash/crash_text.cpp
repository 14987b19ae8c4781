#include "crash/crash_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "crash/crash_handler.h"
#include "crash/process_maps.h"

namespace qx::net {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kMakerSite = "http://www.palvo.example";
constexpr int kTriggerLines = 99;

struct ModuleAt {
  const char* path = "";
  size_t path_len = 0;
  const char* name = "";
  size_t name_len = 0;
  uint64_t base = 0;
};

ModuleAt module_at(const CrashFacts& facts, uint64_t address) {
  ModuleAt at;
  MapEntry entry;
  if (address == 0 || facts.maps == nullptr || !find_mapping(facts.maps, facts.maps_length, address, entry) ||
      entry.path == nullptr) {
    return at;
  }
  at.path = entry.path;
  at.path_len = entry.path_len;
  at.name = base_name(entry.path, entry.path_len, at.name_len);
  at.base = module_base(facts.maps, facts.maps_length, entry);
  return at;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void append_local_time(FixedText& text, int64_t now, int64_t utc_offset) {
  int64_t local = now + utc_offset;
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t seconds = local - days * 86400;
  int64_t year;
  int month, day;
  civil_from_days(days, year, month, day);
  text.append_decimal(year);
  text.append_char('-');
  text.append_decimal(month);
  text.append_char('-');
  text.append_decimal(day);
  text.append("  ");
  text.append_decimal(seconds / 3600);
  text.append_char('-');
  text.append_decimal(seconds / 60 % 60);
}

// "MemTotal" and "MemAvailable" of /proc/meminfo in MiB; 0 when unreadable.
void memory_megabytes(uint64_t& total, uint64_t& available) {
  total = available = 0;
  char block[4096];
  int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t n = ::read(fd, block, sizeof block - 1);
  ::close(fd);
  if (n <= 0) return;
  block[n] = '\0';
  auto field = [&](const char* key) -> uint64_t {
    const char* at = std::strstr(block, key);
    if (at == nullptr) return 0;
    at += std::strlen(key);
    while (*at == ' ') ++at;
    uint64_t kib = 0;
    while (*at >= '0' && *at <= '9') kib = kib * 10 + static_cast<uint64_t>(*at++ - '0');
    return kib >> 10;
  };
  total = field("MemTotal:");
  available = field("MemAvailable:");
}

// Bytes outside the unreserved set become "%XX", so a file name cannot break the crash info.
void append_query_value(FixedText& text, const char* value, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      text.append_char(static_cast<char>(c));
    } else {
      text.append_char('%');
      text.append_char(kHex[c >> 4]);
      text.append_char(kHex[c & 0xF]);
    }
  }
}

// Our own executable carries the program's version; other files carry none.
const char* file_version(const char* path, size_t path_len, const char* exe_path) {
  size_t exe_len = std::strlen(exe_path);
  if (path_len > 0 && path_len == exe_len && std::memcmp(path, exe_path, exe_len) == 0) {
    return CCatchException::kProgramVersion;
  }
  return "0.0.0.0";
}

}  // namespace

void append_stack_section(FixedText& text, const CrashFacts& facts) {
  for (int i = 0; i < facts.frame_count; ++i) {
    uint64_t address = facts.frames[i];
    if (address == 0) continue;
    ModuleAt at = module_at(facts, address);
    text.append_hex(address, true, 16);
    text.append(" (");
    text.append(at.name, at.name_len);
    text.append("): : \n");
  }
}

void write_crash_log(FixedText& text, FixedText& info, const CrashFacts& facts, const CrashSetting& setting) {
  if (!facts.has_record) return;
  text.append(kCrLf);
  text.append(kCrLf);
  text.append("crash report generating[V1.0]");
  text.append(kMakerSite);
  text.append(" time\xA3\xBA");
  append_local_time(text, facts.now, setting.utc_offset);
  text.append(kCrLf);

  uint64_t total = 0, available = 0;
  memory_megabytes(total, available);
  text.append("memory ");
  text.append_decimal(static_cast<int64_t>(total));
  text.append(" MB - avaliable ");
  text.append_decimal(static_cast<int64_t>(available));
  text.append(" MB");
  text.append(kCrLf);

  size_t exe_len = std::strlen(setting.exe_path);
  ModuleAt crash = module_at(facts, facts.address);
  text.append("crash EXE: [");
  text.append(file_version(setting.exe_path, exe_len, setting.exe_path));
  text.append("]");
  text.append(setting.exe_path);
  text.append(kCrLf);
  text.append("crash DLL: [");
  text.append(file_version(crash.path, crash.path_len, setting.exe_path));
  text.append("]");
  text.append(crash.path, crash.path_len);
  text.append(kCrLf);

  for (int i = 0; i < 70; ++i) text.append_char('-');
  text.append(kCrLf);

  text.append("[Address*=*");
  text.append_hex(facts.address, false);
  text.append("] [code*=*");
  size_t code_start = text.size();
  text.append_hex(facts.code, false);
  text.pad_from(code_start, 8);
  text.append(",*");
  text.append(CCatchException::exception_code_name(facts.code));
  text.append("]");
  text.append(kCrLf);
  text.append("UserName:");
  text.append(setting.user_name);
  text.append(kCrLf);

  text.append("OS-Version: ");
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text.append_char('.');
    text.append_decimal(setting.os_numbers[i]);
  }
  text.append(" ( ");
  text.append(setting.os_text);
  text.append(" )");
  text.append(kCrLf);

  // Every line was flattened with its CR LF when it was added.
  if (setting.extra != nullptr) text.append(setting.extra, setting.extra_length);

  int trigger = setting.trigger_modules != nullptr
                    ? find_trigger_index(text.data(), text.size(), *setting.trigger_modules)
                    : -1;
  size_t exe_name_len = 0;
  const char* exe_name = base_name(setting.exe_path, exe_len, exe_name_len);

  info.append("runstate=0&trigger=");
  if (trigger >= 0) {
    const std::string& module = (*setting.trigger_modules)[static_cast<size_t>(trigger)];
    append_query_value(info, module.data(), module.size());
  }
  info.append("&crashexe=");
  append_query_value(info, exe_name, exe_name_len);
  info.append("&crashdll=");
  append_query_value(info, crash.name, crash.name_len);
  info.append("&code=");
  info.append_hex(facts.code, true);
  info.append("&address=");
  info.append_hex(facts.address, true);
  info.append("&base=");
  info.append_hex(crash.base, true);
  info.append("&rva=");
  info.append_hex(facts.address - crash.base, true);
  info.append("&osv=");
  for (int i = 0; i < 4; ++i) {
    if (i > 0) info.append_char('.');
    info.append_decimal(setting.os_numbers[i]);
  }
  info.append("&korvel=");
  info.append(CCatchException::kProgramVersion);
}

int find_trigger_index(const char* text, size_t length, const std::vector<std::string>& modules) {
  const char* p = text;
  const char* end = text + length;
  for (int line = 0; line < kTriggerLines && p < end; ++line) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (line_end == nullptr) line_end = end;
    size_t line_len = static_cast<size_t>(line_end - p);
    const char* open = static_cast<const char*>(std::memchr(p, '(', line_len));
    const char* close = static_cast<const char*>(std::memchr(p, ')', line_len));
    if (open == nullptr || close == nullptr) return -1;
    if (close > open + 1) {
      size_t inner = static_cast<size_t>(close - open - 1);
      for (size_t i = 0; i < modules.size(); ++i) {
        if (contains_nocase(modules[i].data(), modules[i].size(), open + 1, inner)) return static_cast<int>(i);
      }
    }
    p = line_end + 1;
  }
  return -1;
}

}  // namespace qx::net
