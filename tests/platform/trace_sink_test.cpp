#include "platform/trace_sink.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

TEST(TraceSink, HookSeesTextAsWritten) {
  palvo::test::TraceCapture capture;
  qx::platform::trace_write("first\n");
  qx::platform::trace_write("second without end");
  EXPECT_EQ(capture.text(), "first\nsecond without end");
}

TEST(TraceSink, FileNamedByTheEnvironmentGetsEveryLine) {
  palvo::test::TempDir dir;
  const std::string path = dir.file("trace.log");
  ::setenv("PALVO_TRACE_FILE", path.c_str(), 1);
  qx::platform::reload_trace_settings();
  qx::platform::trace_write("PALVO::Test::one\n");
  qx::platform::trace_write("PALVO::Test::two\n");
  ::unsetenv("PALVO_TRACE_FILE");
  qx::platform::reload_trace_settings();
  qx::platform::trace_write("not in the file\n");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "PALVO::Test::one\nPALVO::Test::two\n");
}

}  // namespace
