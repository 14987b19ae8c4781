#include "framework/common/debug_trace.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/common/named_event.h"
#include "tests/support/test_env.h"

namespace {

TEST(DebugTrace, WritesTheFormattedLineAsItIs) {
  palvo::test::TraceCapture capture;
  debug_trace("PALVO::Encoder::no arguments\n");
  debug_trace("PALVO::Encoder::%s=%d", "frames", 25);
  EXPECT_EQ(capture.text(), "PALVO::Encoder::no arguments\nPALVO::Encoder::frames=25");
}

TEST(DebugTrace, CutsAt1023Bytes) {
  palvo::test::TraceCapture capture;
  std::string long_text(3000, 'x');
  debug_trace("%s", long_text.c_str());
  EXPECT_EQ(capture.text(), std::string(1023, 'x'));
}

TEST(CreateNamedEvent, WideAndNarrowNamesMeetAndKeepTheFirstMode) {
  EventHandle grab = create_named_event(L"Palvo_CaptureGrap", false);
  ASSERT_NE(grab, nullptr);
  grab->set();
  EventHandle again = create_named_event(std::string("Palvo_CaptureGrap"), true);
  EXPECT_EQ(again, grab);
  EXPECT_FALSE(again->manual_reset());
  EXPECT_TRUE(again->is_set());
  EventHandle unicode = create_named_event(L"\u5f55\u5c4f", true);
  EXPECT_EQ(create_named_event(std::string("\xe5\xbd\x95\xe5\xb1\x8f"), false), unicode);
}

}  // namespace
