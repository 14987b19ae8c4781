// Output names from the local time, and the disk probe file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "engine/output_naming.h"
#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(OutputNaming, NamesFollowTheLocalTimeAndTheType) {
  struct Case {
    std::time_t when;
    const char* type;
    const wchar_t* expected;
  } cases[] = {
      {local_time(2015, 3, 5, 9, 7, 3), "mp4", L"Palvo录屏2015-3-5-9-7-3.mp4"},
      {local_time(2015, 12, 31, 23, 59, 59), "flv", L"Palvo录屏2015-12-31-23-59-59.flv"},
      {local_time(2015, 12, 31, 23, 59, 59), "FLV", L"Palvo录屏2015-12-31-23-59-59.flv"},
      {local_time(2015, 12, 31, 23, 59, 59), "MP4", L"Palvo录屏2015-12-31-23-59-59.flv"},
      {local_time(2015, 12, 31, 23, 59, 59), "", L"Palvo录屏2015-12-31-23-59-59.flv"},
  };
  for (const Case& c : cases) EXPECT_EQ(output_file_name_at(c.when, c.type, ""), c.expected) << c.type;
}

TEST(OutputNaming, ATakenNameGetsANumber) {
  TempDir dir;
  const std::time_t when = local_time(2016, 1, 2, 3, 4, 5);
  for (const wchar_t* expected :
       {L"Palvo录屏2016-1-2-3-4-5.mp4", L"Palvo录屏2016-1-2-3-4-5-2.mp4", L"Palvo录屏2016-1-2-3-4-5-3.mp4"}) {
    const std::wstring name = output_file_name_at(when, "mp4", dir.path());
    EXPECT_EQ(name, expected);
    std::ofstream(dir.file(wide_to_ansi(name).get())) << "a recording";
  }
  EXPECT_EQ(output_file_name_at(when, "flv", dir.path() + "/"), L"Palvo录屏2016-1-2-3-4-5.flv")
      << "the other type is not taken";
}

TEST(OutputNaming, ANumberGoesBeforeTheExtension) {
  struct Case {
    const char* path;
    int number;
    const char* expected;
  } cases[] = {
      {"/r/Palvo录屏2016-1-2-3-4-5.mp4", 1, "/r/Palvo录屏2016-1-2-3-4-5.mp4"},
      {"/r/Palvo录屏2016-1-2-3-4-5.mp4", 2, "/r/Palvo录屏2016-1-2-3-4-5-2.mp4"},
      {"/r/Palvo录屏2016-1-2-3-4-5.flv", 12, "/r/Palvo录屏2016-1-2-3-4-5-12.flv"},
      {"/r.d/clip", 3, "/r.d/clip-3"},
      {"clip.x.mp4", 2, "clip.x-2.mp4"},
  };
  for (const Case& c : cases) EXPECT_EQ(numbered_output_path(c.path, c.number), c.expected) << c.path;
}

TEST(OutputNaming, WideTextBecomesUtf8) {
  EXPECT_STREQ(wide_to_ansi(L"录屏 a").get(), "\xE5\xBD\x95\xE5\xB1\x8F a");
  EXPECT_STREQ(wide_to_ansi(L"").get(), "");
}

// Works in a folder and gives the process back its working folder however the test ends: later
// tests in the same process must not find themselves in a removed folder.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder)
      : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), entered_(::chdir(folder.c_str()) == 0) {}
  ~WorkingFolder() {
    if (saved_ < 0) return;
    (void)!::fchdir(saved_);
    ::close(saved_);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  bool entered() const { return saved_ >= 0 && entered_; }

 private:
  int saved_;
  bool entered_;
};

TEST(OutputNaming, TheProbeFileIsMadeOnce) {
  TempDir dir;
  WorkingFolder inside(dir.path());
  ASSERT_TRUE(inside.entered());
  EXPECT_EQ(preallocate_probe_file(), 0);
  EXPECT_EQ(preallocate_probe_file(), -1) << "the second call finds the file";
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("7F3F3062-9A48-4054-B8B7-3633A9EBCE43").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 102400000);
}

}  // namespace
}  // namespace palvo::test
