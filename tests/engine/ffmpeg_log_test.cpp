// FFmpeg's messages in the trace: whole lines with our tag, from any number of threads at once,
// at FFmpeg's own log level, and nothing of them on stderr; a fault while a line is gathered
// costs that line only.

#include "engine/ffmpeg_log.h"

#include <regex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include "tests/support/failing_allocations.h"
#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

// A sender as FFmpeg's encoders are: a struct whose first member points at its class.
struct Sender {
  const AVClass* av_class;
};
AVClass sender_class() {
  AVClass c{};
  c.class_name = "probe";
  c.item_name = av_default_item_name;
  c.version = LIBAVUTIL_VERSION_INT;
  return c;
}
const AVClass kSenderClass = sender_class();

TEST(FfmpegLog, WholeTaggedLinesFromEveryThreadReachTheTraceAndNothingReachesStderr) {
  TempDir dir;
  TraceCapture trace;
  StderrCapture err(dir.file("stderr.txt"));
  send_ffmpeg_log_to_trace();

  constexpr int kThreads = 6;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      Sender sender{&kSenderClass};
      for (int i = 0; i < kLines; ++i) {
        // One line in three pieces, as FFmpeg's statistics come; levels that are kept.
        const int level = i % 2 == 0 ? AV_LOG_WARNING : AV_LOG_INFO;
        av_log(&sender, level, "thread %d ", t);
        av_log(&sender, level, "line %d", i);
        av_log(&sender, level, " end\n");
        av_log(&sender, AV_LOG_DEBUG, "below the level: thread %d line %d\n", t, i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  Sender sender{&kSenderClass};
  av_log(&sender, AV_LOG_ERROR, "an error with %s\n", "%s and %n in its argument");
  // A line longer than one trace line is cut and ended; the next line stands on its own.
  av_log(&sender, AV_LOG_ERROR, "%s\n", std::string(3000, 'x').c_str());
  av_log(nullptr, AV_LOG_WARNING, "without a sender\n");
  av_log_set_callback(av_log_default_callback);

  EXPECT_EQ(err.text(), "");
  const std::vector<std::string> lines = trace.lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines + 3)) << trace.text().substr(0, 2000);
  const std::regex piece_line(R"(PALVO::FFmpeg::\[probe @ 0x[0-9a-f]+\] thread (\d+) line (\d+) end)");
  std::vector<int> next(kThreads, 0);
  for (size_t i = 0; i < lines.size() - 3; ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, piece_line)) << lines[i];
    const int t = std::stoi(match[1]);
    ASSERT_LT(t, kThreads);
    // Each thread's lines arrive whole and in order.
    EXPECT_EQ(std::stoi(match[2]), next[t]++) << lines[i];
  }
  EXPECT_TRUE(
      std::regex_match(lines[lines.size() - 3],
                       std::regex(R"(PALVO::FFmpeg::\[probe @ 0x[0-9a-f]+\] an error with %s and %n in its argument)")))
      << lines[lines.size() - 3];
  const std::string& cut = lines[lines.size() - 2];
  EXPECT_EQ(cut.rfind("PALVO::FFmpeg::[probe @ 0x", 0), 0u);
  EXPECT_EQ(cut.size(), 1022u);  // one trace line: 1023 bytes with its line end
  EXPECT_EQ(cut.find_first_not_of('x', cut.find("] ") + 2), std::string::npos);
  EXPECT_EQ(lines.back(), "PALVO::FFmpeg::without a sender");
}

// A fault while a line is gathered (memory running out), on one of FFmpeg's threads, is traced
// and drops that line, all its pieces; the next lines, on that thread and on others, reach the
// trace whole.
TEST(FfmpegLog, AFaultDropsItsLineAndTheLogGoesOn) {
  if (!FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  TraceCapture trace;
  send_ffmpeg_log_to_trace();
  int failed = 0;
  std::thread ffmpeg_thread([&failed] {
    Sender sender{&kSenderClass};
    {
      FailingAllocations out_of_memory(AllocationFault{});  // the line's first piece finds no room
      av_log(&sender, AV_LOG_WARNING, "dropped ");
      failed = out_of_memory.failed();
    }
    av_log(&sender, AV_LOG_WARNING, "line\n");
    av_log(&sender, AV_LOG_WARNING, "kept ");
    av_log(&sender, AV_LOG_WARNING, "line\n");
  });
  ffmpeg_thread.join();
  Sender sender{&kSenderClass};
  av_log(&sender, AV_LOG_ERROR, "from another thread\n");
  av_log_set_callback(av_log_default_callback);

  EXPECT_EQ(failed, 1);
  const std::vector<std::string> lines = trace.lines();
  ASSERT_EQ(lines.size(), 3u) << trace.text();
  EXPECT_EQ(lines[0], "PALVO::THREAD::FFmpegLog failed: std::bad_alloc");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(PALVO::FFmpeg::\[probe @ 0x[0-9a-f]+\] kept line)")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(PALVO::FFmpeg::\[probe @ 0x[0-9a-f]+\] from another thread)")))
      << lines[2];
}

}  // namespace
}  // namespace palvo::test
