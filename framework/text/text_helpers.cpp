#include "framework/text/text_helpers.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "framework/common/time_text.h"
#include "framework/digest/hash_helpers.h"
#include "framework/text/safe_convert.h"
#include "framework/text/text_convert.h"

namespace qx::utils {

const char kVideoPageHost[] = "v.palvo.example";

namespace {

constexpr char kVideoPagePath[] = "/v_show/id_X";
constexpr size_t kVideoIdChars = 12;

// Base64 text -> the decimal number its decoded bytes begin with, shifted right by two.
int64_t decoded_video_number(const std::string& base64) {
  const std::string decoded = base64_decode(base64);
  int64_t number = 0;
  for (const char c : decoded) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (number > (INT64_MAX - digit) / 10) {
      number = INT64_MAX;
      break;
    }
    number = number * 10 + digit;
  }
  return number >> 2;
}

unsigned clamp_to_unsigned(uint64_t value) { return value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value); }

}  // namespace

size_t split(const std::string& text, std::vector<std::string>& out, const std::string& delimiters) {
  size_t count = 0;
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    ++count;
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return count;
}

size_t replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return 0;
  size_t count = 0;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
    ++count;
  }
  return count;
}

void remove_illegal_filename_chars(std::string& text) {
  for (const char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'}) {
    for (char& t : text) {
      if (t == c) t = '-';
    }
  }
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 32) kept += c;
  }
  text.swap(kept);
}

std::string format_minutes_seconds(unsigned seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  return text;
}

unsigned parse_duration(const std::string& text) {
  if (text.find(':') != std::string::npos) {
    std::vector<std::string> pieces;
    split(text, pieces, ":");
    uint64_t total = 0;
    if (pieces.size() == 2) {
      total = uint64_t{to_uint_or_zero(pieces[0])} * 60 + to_uint_or_zero(pieces[1]);
    } else if (pieces.size() == 3) {
      total = uint64_t{to_uint_or_zero(pieces[0])} * 3600 + uint64_t{to_uint_or_zero(pieces[1])} * 60 +
              to_uint_or_zero(pieces[2]);
    }
    return clamp_to_unsigned(total);
  }
  if (text.find('.') != std::string::npos) {
    const double seconds = to_double_or_zero(text);
    // Negative, NaN and out-of-range values have no unsigned whole number.
    if (!(seconds >= 0)) return 0;
    return seconds >= static_cast<double>(UINT_MAX) ? UINT_MAX : static_cast<unsigned>(seconds);
  }
  return 0;
}

std::string format_local_time(int64_t time) {
  std::tm tm{};
  if (!qx::common::local_time(time, tm)) return "0000-00-00 00:00:00";
  char text[64];
  std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min);
  return text;
}

int64_t video_id_from_url(const std::string& url) {
  const std::string marker = std::string(kVideoPageHost) + kVideoPagePath;
  const size_t at = url.find(marker);
  if (at == std::string::npos || url.size() - at < marker.size() + kVideoIdChars) return 0;
  return decoded_video_number(url.substr(at + marker.size(), kVideoIdChars));
}

int64_t video_id_number(const std::string& id) {
  if (id.empty()) return 0;
  if (id[0] == 'X') return decoded_video_number(id.substr(1));
  return elf_hash(id.c_str());
}

bool file_creation_date_text(std::string& out, bool date_only, const std::string& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0) return false;
  const statx_timestamp& stamp = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
  std::tm tm{};
  if (!qx::common::local_time(stamp.tv_sec, tm)) return false;
  char text[64];
  if (date_only) {
    std::snprintf(text, sizeof text, "%d-%d-%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  } else {
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
  }
  out = text;
  return true;
}

}  // namespace qx::utils
