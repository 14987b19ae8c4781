// The response cache on real files in the test's private data folder.

#include "net/response_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/openapi_caller.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;

std::vector<std::string> cache_file_names() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(ResponseCacheFolder().c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

class ResponseCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearResponseCache(); }
};

TEST_F(ResponseCacheTest, StoredReplyIsReadBackFromAPrivateFileNamedByAHash) {
  const std::string url = "https://127.0.0.1:1/v2/videos/show.json?client_id=c&access_token=TOKEN-abc&video_id=9";
  ASSERT_TRUE(WriteResponseCache(url, "{\"id\":9}"));
  std::string body;
  ASSERT_TRUE(ReadResponseCache(url, body));
  EXPECT_EQ(body, "{\"id\":9}");
  EXPECT_EQ(mode_of(ResponseCacheFolder()), 0700u);
  EXPECT_EQ(mode_of(ResponseCachePath(url)), 0600u);
  auto names = cache_file_names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].size(), 32u);
  EXPECT_EQ(names[0].find_first_not_of("0123456789ABCDEF"), std::string::npos) << names[0];
  EXPECT_EQ(ExistingCachePath(url, true), ResponseCachePath(url));
  RemoveResponseCache(url);
  EXPECT_EQ(ExistingCachePath(url, true), "");
  EXPECT_FALSE(ReadResponseCache(url, body));
}

TEST_F(ResponseCacheTest, EmptyReplyIsAHitAndAMissingFolderIsCreatedByAWrite) {
  palvo::test::remove_tree(ResponseCacheFolder());
  std::string body = "untouched";
  EXPECT_FALSE(ReadResponseCache("http://127.0.0.1:1/a", body));
  ASSERT_TRUE(WriteResponseCache("http://127.0.0.1:1/a", ""));
  EXPECT_TRUE(ReadResponseCache("http://127.0.0.1:1/a", body));
  EXPECT_EQ(body, "");
}

TEST_F(ResponseCacheTest, DistinctUrlsNeverShareAFile) {
  const std::string long_prefix = "http://127.0.0.1:1/" + std::string(300, 'p');
  const std::vector<std::string> urls = {
      "http://127.0.0.1:1/a/b?x=1", "http://127.0.0.1:1/ab?x=1", "http://127.0.0.1:1/a//b?x=1",
      long_prefix + "?page=1",      long_prefix + "?page=2",      "http://127.0.0.1:1/?q=\xE4\xB8\xAD"};
  std::set<std::string> paths;
  for (const auto& url : urls) {
    ASSERT_TRUE(WriteResponseCache(url, "reply of " + url));
    paths.insert(ResponseCachePath(url));
  }
  EXPECT_EQ(paths.size(), urls.size());
  for (const auto& url : urls) {
    std::string body;
    ASSERT_TRUE(ReadResponseCache(url, body));
    EXPECT_EQ(body, "reply of " + url);
  }
}

// Sets the file's last-write time to `when`.
void touch(const std::string& path, time_t when) {
  timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

time_t local_midnight_today() {
  time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(ResponseCacheTest, FreshnessIsTheLocalCalendarDayEastAndWestOfUtc) {
  const std::string url = "http://127.0.0.1:1/dated";
  // Far east and far west: the UTC date of the file differs from its local date.
  for (const char* tz : {"EAST-14", "WEST12", "UTC0"}) {
    TimeZone zone(tz);
    ASSERT_TRUE(WriteResponseCache(url, "r"));
    std::string path = ResponseCachePath(url);
    std::string body;
    touch(path, local_midnight_today() + 1);
    EXPECT_FALSE(IsCacheStale(path)) << tz << ": written just after local midnight";
    EXPECT_TRUE(ReadResponseCache(url, body)) << tz;
    touch(path, local_midnight_today() - 1);
    EXPECT_TRUE(IsCacheStale(path)) << tz << ": written just before local midnight";
    EXPECT_FALSE(ReadResponseCache(url, body)) << tz;
  }
}

TEST_F(ResponseCacheTest, ConcurrentWritersNeverLeaveATornFile) {
  const std::string url = "http://127.0.0.1:1/shared";
  const size_t size = 256 * 1024;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, hits{0};
  std::thread reader([&] {
    while (!done) {
      std::string body;
      if (!ReadResponseCache(url, body)) continue;
      ++hits;
      if (body.size() != size || body.find_first_not_of(body[0]) != std::string::npos) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (char fill : {'a', 'b', 'c', 'd'})
    writers.emplace_back([&, fill] {
      const std::string body(size, fill);
      for (int i = 0; i < 25; ++i) EXPECT_TRUE(WriteResponseCache(url, body));
    });
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(hits.load(), 0);
  EXPECT_EQ(cache_file_names().size(), 1u) << "no temporary file is left behind";
}

TEST_F(ResponseCacheTest, TransfersStoreRepliesAndOnlyGetReadsThemBack) {
  HttpTestServer server;
  server.on("/v", Reply::json(R"({"n":1})"));
  server.on("/bad", Reply::text(200, "not json"));
  qx::utils::PalvoOpenApiCaller first;
  oa_result_header header;
  EXPECT_EQ(first.Get(server.url("/v?x=1"), &header, 0, 5, false), R"({"n":1})");
  std::string stored;
  EXPECT_TRUE(ReadResponseCache(server.url("/v?x=1"), stored)) << "stored without being asked to";
  qx::utils::PalvoOpenApiCaller second;
  EXPECT_EQ(second.Get(server.url("/v?x=1"), &header, 0, 5, true), R"({"n":1})");
  EXPECT_EQ(server.request_count(), 1u);
  for (int i = 0; i < 2; ++i) {
    qx::utils::PalvoOpenApiCaller poster;
    poster.Post(server.url("/v"), "a=1", &header, 0, 5, true);
  }
  EXPECT_EQ(server.request_count(), 3u) << "a POST is always sent";

  ASSERT_TRUE(WriteResponseCache(server.url("/bad"), R"({"old":1})"));
  qx::utils::PalvoOpenApiCaller third;
  third.Get(server.url("/bad"), &header, 0, 5, false);
  EXPECT_EQ(header.code, -1);
  EXPECT_EQ(ExistingCachePath(server.url("/bad"), true), "") << "an unreadable reply is not kept";
}

}  // namespace
