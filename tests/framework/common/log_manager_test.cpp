#include "framework/common/log_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::common {
namespace {

using LM = Log_Manager;

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(LogManager, AsConfiguredBySystemWritesNothing) {
  palvo::test::TraceCapture capture;
  LM log;
  EXPECT_EQ(log.log(LM::LM_ERROR, "abc\n"), -1);
  log.configure(LM::DEBUGER, 0x1, 0);
  EXPECT_EQ(log.log(LM::LM_ERROR, "abc\n"), -1);
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(log.state(), Module::FINISHED);
  EXPECT_STREQ(log.name(), "");
  EXPECT_EQ(Log_Manager::instance()->log(LM::LM_DEBUG, "nothing\n"), -1);
}

TEST(LogManager, LevelTagPrefixAndNoPrefixBit) {
  palvo::test::TraceCapture capture;
  LM log;
  log.configure(LM::DEBUGER, LM::PREFIX_LEVEL, LM::LM_ERROR);
  EXPECT_EQ(log.log(LM::LM_ERROR, "abc\n"), 0);
  EXPECT_EQ(log.log(LM::LM_ERROR | LM::NO_PREFIX, "abc\n"), 0);
  EXPECT_EQ(log.log(LM::LM_INFO, "filtered\n"), -1);
  EXPECT_EQ(capture.text(), "[erro] abc\nabc\n");
}

TEST(LogManager, TimeAndThreadPrefix) {
  palvo::test::TraceCapture capture;
  LM log;
  log.configure(LM::DEBUGER, LM::PREFIX_TIME | LM::PREFIX_THREAD, LM::LM_INFO);
  log.log(LM::LM_INFO, "x=%d\n", 5);
  EXPECT_TRUE(std::regex_match(capture.text(), std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \d+\] x=5\n)")))
      << capture.text();
}

TEST(LogManager, StdoutOnlyBitSkipsTheOtherOutputs) {
  palvo::test::TraceCapture capture;
  LM log;
  log.configure(LM::DEBUGER, 0, LM::LM_DEBUG);
  EXPECT_EQ(log.log(LM::LM_DEBUG | LM::STDOUT_ONLY, "only stdout\n"), 0);
  EXPECT_EQ(capture.text(), "");
}

TEST(LogManager, LongLineIsWrittenWhole) {
  palvo::test::TempDir dir;
  LM log;
  log.configure(LM::FILE, 0, LM::LM_INFO, dir.file("log.txt"));
  std::string text(5000, 'q');
  log.log(LM::LM_INFO, "%s\n", text.c_str());
  EXPECT_EQ(read_all(dir.file("log.txt")), text + "\n");
}

TEST(LogManager, MemoryWindowDropsItsOldestThird) {
  LM log;
  log.configure(LM::MEM, 0, LM::LM_INFO);
  std::string block(1000, 'a');
  for (int i = 0; i < 65; ++i) log.log(LM::LM_INFO, "%s", block.c_str());
  EXPECT_EQ(log.window_text().size(), 65000u);
  log.log(LM::LM_INFO, "%s", std::string(536, 'b').c_str());  // 65,536 characters: one too many
  std::string window = log.window_text();
  EXPECT_EQ(window.size(), 65536u - 21845u);
  EXPECT_EQ(window.substr(window.size() - 536), std::string(536, 'b'));
}

TEST(LogManager, RotationKeepsAtMostNineNumberedFiles) {
  palvo::test::TempDir dir;
  const std::string path = dir.file("app.log");
  LM log;
  log.configure(LM::FILE, 0, LM::LM_INFO, path, 100);
  for (int i = 0; i < 30; ++i) log.log(LM::LM_INFO, "line %02d %s\n", i, std::string(91, 'z').c_str());
  // Each 100-byte line fills the file and rotates it: the newest numbered file holds line 29.
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(exists(path + "." + std::to_string(n))) << n;
  EXPECT_FALSE(exists(path + ".10"));
  EXPECT_EQ(read_all(path + ".1").substr(0, 7), "line 29");
  EXPECT_EQ(read_all(path + ".9").substr(0, 7), "line 21");
  EXPECT_EQ(read_all(path), "");
}

TEST(LogManager, ManyThreadsKeepEveryLineWhole) {
  palvo::test::TempDir dir;
  const std::string path = dir.file("threads.log");
  LM log;
  log.configure(LM::FILE | LM::MEM, LM::PREFIX_LEVEL | LM::PREFIX_THREAD, LM::LM_INFO, path);
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.log(LM::LM_INFO, "thread %d line %d end\n", t, i);
    });
  for (auto& t : threads) t.join();
  std::istringstream in(read_all(path));
  int count = 0;
  std::regex shape(R"(\[info \d+\] thread \d line \d+ end)");
  for (std::string line; std::getline(in, line); ++count) ASSERT_TRUE(std::regex_match(line, shape)) << line;
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LogManager, WriterThreadWritesLinesAndAnswersWindowRequests) {
  boost::asio::io_context writer;
  auto work = boost::asio::make_work_guard(writer);
  std::thread runner([&writer] { writer.run(); });
  LM log;
  log.configure(LM::MEM | LM::WRITER, 0, LM::LM_INFO);
  log.attach_writer(&writer);
  log.log(LM::LM_INFO, "through the writer\n");
  EXPECT_EQ(log.window_text(), "through the writer\n");
  work.reset();
  writer.stop();
  runner.join();
  // With the writer gone the request times out after a second and keeps the previous text.
  EXPECT_EQ(log.window_text(), "through the writer\n");
  log.fini();
}

TEST(LogManager, MaskAndOutputTexts) {
  EXPECT_EQ(LM::level_mask_text(15), "|LM_DEBUG||LM_INFO||LM_WARNING||LM_ERROR|");
  EXPECT_EQ(LM::level_mask_text(0), "");
  EXPECT_EQ(LM::outputs_text(0x1FF), "|STDOUT||FILE||MEM||SYSLOG||DEBUGER||DEBUG_SERVER||CUSTOM|");
  EXPECT_STREQ(LM::level_name(4), "warn");
  EXPECT_STREQ(LM::level_name(3), "unkown");
}

TEST(LogManager, InitOpensTheFileAndNamesTheModule) {
  palvo::test::TempDir dir;
  LM log;
  log.configure(LM::FILE, 0, LM::LM_INFO, dir.file("init.log"));
  log.fini();
  EXPECT_EQ(log.init(0, nullptr), 0);
  EXPECT_EQ(log.state(), Module::INITIALIZED);
  EXPECT_STREQ(log.name(), "log");
  log.log(LM::LM_INFO, "after init\n");
  EXPECT_EQ(read_all(dir.file("init.log")), "after init\n");
}

}  // namespace
}  // namespace qx::common
