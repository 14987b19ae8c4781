#include "framework/text/text_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/digest/hash_helpers.h"
#include "framework/text/text_convert.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

// Runs a test body under a fixed time zone and restores the old one.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (had_) ::setenv("TZ", saved_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(TextHelpers, Split) {
  struct Case {
    std::string text;
    std::string delimiters;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {",a,,b,", ",", {"a", "b"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"abc", "", {"abc"}},
      {" prog\t-x \r\n--pid=7 ", " \t\r\n", {"prog", "-x", "--pid=7"}},
      {"a|b||c", "|", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(split(c.text, out, c.delimiters), c.pieces.size()) << c.text;
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(out, expected) << c.text;
  }
}

TEST(TextHelpers, ReplaceAll) {
  struct Case {
    std::string text, from, to;
    size_t count;
    std::string result;
  };
  const Case cases[] = {
      {"aaa", "aa", "b", 1, "ba"},
      {"abab", "ab", "abab", 2, "abababab"},  // an inserted "to" is not searched again
      {"a/b/c", "/", "", 2, "abc"},
      {"abc", "", "x", 0, "abc"},
      {"abc", "z", "x", 0, "abc"},
      {"", "a", "b", 0, ""},
  };
  for (Case c : cases) {
    const std::string before = c.text;
    EXPECT_EQ(replace_all(c.text, c.from, c.to), c.count) << before;
    EXPECT_EQ(c.text, c.result) << before;
  }
}

TEST(TextHelpers, RemoveIllegalFilenameChars) {
  std::string text = "\ta/b:c";
  remove_illegal_filename_chars(text);
  EXPECT_EQ(text, "a-b-c");

  text = "\\/:*?\"<>|";
  remove_illegal_filename_chars(text);
  EXPECT_EQ(text, "---------");

  text = std::string("x\0\x01\x1Fy\x7F\xC3\xA9 z", 10);
  remove_illegal_filename_chars(text);
  EXPECT_EQ(text, "xy\x7F\xC3\xA9 z") << "only codes 0-31 are removed";
}

TEST(TextHelpers, FormatMinutesSeconds) {
  EXPECT_EQ(format_minutes_seconds(59), "0:59");
  EXPECT_EQ(format_minutes_seconds(3725), "62:05");
  EXPECT_EQ(format_minutes_seconds(0), "0:00");
  EXPECT_EQ(format_minutes_seconds(UINT_MAX), "71582788:15");
}

TEST(TextHelpers, ParseDuration) {
  struct Case {
    std::string text;
    unsigned seconds;
  };
  const Case cases[] = {
      {"1:02:03", 3723}, {"2:30", 150},    {"90", 0},        {"12.7", 12},
      {"a:b", 0},        {"1:2:3:4", 0},   {":5", 0},        {"-1:30", 30},  // a signed piece reads as 0
      {"-5.5", 0},       {"abc.d", 0},     {"", 0},          {"4294967295:59:59", UINT_MAX},
      {"1e300.", 0},  // not a number as a whole
      {"5000000000.5", UINT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_duration(c.text), c.seconds) << c.text;
}

TEST(TextHelpers, FormatLocalTime) {
  {
    TimeZone utc("UTC0");
    EXPECT_EQ(format_local_time(0), "1970-01-01 00:00");
    EXPECT_EQ(format_local_time(1797243030), "2026-12-14 10:10");
    EXPECT_EQ(format_local_time(INT64_MAX), "0000-00-00 00:00:00");
  }
  TimeZone east("XST-9");
  EXPECT_EQ(format_local_time(1797243030), "2026-12-14 19:10");
}

TEST(TextHelpers, VideoIds) {
  const std::string marker = std::string("http://") + kVideoPageHost + "/v_show/id_X";
  // "MzA0MjY0NjQ4" is the Base64 text of "304264648"; the number is shifted right by two.
  EXPECT_EQ(video_id_from_url(marker + "MzA0MjY0NjQ4.html"), 304264648 >> 2);
  EXPECT_EQ(video_id_from_url(marker + "MzA0MjY0NjQ4"), 304264648 >> 2);
  EXPECT_EQ(video_id_from_url(marker + "MzA0MjY0NjQ"), 0) << "fewer than 12 characters";
  EXPECT_EQ(video_id_from_url("http://elsewhere.example/v_show/id_XMzA0MjY0NjQ4"), 0);
  EXPECT_EQ(video_id_from_url(marker + base64_encode("12ab34567", 9)), 12 >> 2) << "leading digits only";
  EXPECT_EQ(video_id_from_url(marker + base64_encode("x23456789", 9)), 0);

  EXPECT_EQ(video_id_number(""), 0);
  EXPECT_EQ(video_id_number("XMzA0MjY0NjQ4"), 304264648 >> 2);
  EXPECT_EQ(video_id_number("abc"), elf_hash("abc"));
  EXPECT_EQ(video_id_number("\xC3\xA9t\xC3\xA9"), elf_hash("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(video_id_number("X" + base64_encode("99999999999999999999999", 23)), INT64_MAX >> 2)
      << "an overlong number saturates";
}

TEST(TextHelpers, FileCreationDateText) {
  TimeZone utc("UTC0");
  palvo::test::TempDir dir;
  const std::string path = dir.file("clip.mp4");
  const time_t before = ::time(nullptr);
  std::ofstream(path) << "data";
  const time_t after = ::time(nullptr);
  // A modification time far from the creation time tells which of the two was used.
  const timespec times[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03 04:05:06 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  struct statx st {};
  ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st), 0);
  const auto text_at = [](time_t t, bool date_only) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, date_only ? "%Y-%-m-%-d" : "%Y-%-m-%-d %-H:%-M", &tm);
    return std::string(buf);
  };

  for (bool date_only : {false, true}) {
    std::string out;
    ASSERT_TRUE(file_creation_date_text(out, date_only, path));
    if (st.stx_mask & STATX_BTIME) {
      EXPECT_TRUE(out == text_at(before, date_only) || out == text_at(after, date_only)) << out;
    } else {
      EXPECT_EQ(out, date_only ? "2001-2-3" : "2001-2-3 4:5");
    }
  }

  // sysfs keeps no creation time: the modification time stands in.
  struct statx sys {};
  struct stat sys_stat {};
  const char* const no_birth = "/sys/kernel/mm";
  if (::statx(AT_FDCWD, no_birth, 0, STATX_BTIME, &sys) == 0 && !(sys.stx_mask & STATX_BTIME) &&
      ::stat(no_birth, &sys_stat) == 0) {
    std::string out;
    ASSERT_TRUE(file_creation_date_text(out, false, no_birth));
    EXPECT_EQ(out, text_at(sys_stat.st_mtime, false));
  }

  std::string out = "untouched";
  EXPECT_FALSE(file_creation_date_text(out, true, dir.file("missing")));
  EXPECT_FALSE(file_creation_date_text(out, true, dir.file("*")));
  EXPECT_FALSE(file_creation_date_text(out, true, ""));
  EXPECT_EQ(out, "untouched");
}

}  // namespace
}  // namespace qx::utils
