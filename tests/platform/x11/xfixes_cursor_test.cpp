// The cursor adapter against the test display.

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "platform/x11/x_display.h"
#include "platform/x11/xfixes_cursor.h"
#include "tests/support/test_env.h"
#include "tests/support/x_errors.h"

namespace qx::platform::x11 {
namespace {

class XfixesCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the test display (scripts/test-services.sh)";
  }
};

TEST_F(XfixesCursor, ReadsThePointersPictureAndPosition) {
  XDisplay mover;
  ASSERT_TRUE(mover);
  XWarpPointer(mover.get(), 0, DefaultRootWindow(mover.get()), 0, 0, 0, 0, 123, 77);
  XSync(mover.get(), False);

  XfixesCursorReader reader;
  ASSERT_TRUE(reader.available());
  CursorIconInfo info;
  ASSERT_TRUE(reader.read(info));
  EXPECT_TRUE(info.showing);
  EXPECT_EQ(info.x, 123);
  EXPECT_EQ(info.y, 77);
  ASSERT_FALSE(info.color.empty());
  EXPECT_EQ(info.color.bits_per_pixel, 32);
  EXPECT_EQ(info.color.bits.size(), static_cast<size_t>(info.color.row_stride) * info.color.height);
  EXPECT_EQ(info.mask.width, info.color.width);
  EXPECT_EQ(info.mask.height, info.color.height);
  EXPECT_EQ(info.mask.row_stride % 2, 0) << "mask rows are padded to 16 bits";
  EXPECT_GE(info.mask.row_stride * 8, info.mask.width);
  EXPECT_GE(info.hot_x, 0);
  EXPECT_LT(info.hot_x, info.color.width);

  // Transparent pixels, and only those, carry a mask bit.
  for (int y = 0; y < info.color.height; ++y)
    for (int x = 0; x < info.color.width; ++x) {
      const bool clear = info.color.bits[static_cast<size_t>(y) * info.color.row_stride + x * 4 + 3] == 0;
      const bool bit = (info.mask.bits[static_cast<size_t>(y) * info.mask.row_stride + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(clear, bit) << x << "," << y;
    }
}

TEST_F(XfixesCursor, EveryThreadReadsOnItsOwnConnection) {
  bool read[2] = {false, false};
  std::thread a([&] {
    XfixesCursorReader reader;
    CursorIconInfo info;
    read[0] = reader.read(info);
  });
  std::thread b([&] {
    XfixesCursorReader reader;
    CursorIconInfo info;
    read[1] = reader.read(info);
  });
  a.join();
  b.join();
  EXPECT_TRUE(read[0]);
  EXPECT_TRUE(read[1]);
}

TEST_F(XfixesCursor, AnXErrorIsLoggedAndTheProcessGoesOn) {
  palvo::test::TraceCapture trace;
  XDisplay display;
  ASSERT_TRUE(display);
  palvo::test::send_failing_request(display.get());
  XSync(display.get(), False);
  EXPECT_EQ(palvo::test::traced_x_errors(trace), 1) << trace.text();
  EXPECT_NE(XDefaultScreenOfDisplay(display.get()), nullptr) << "the connection is still usable";
}

TEST(XfixesCursorWithoutDisplay, ReportsNothingInsteadOfFailing) {
  XfixesCursorReader reader(":9999");
  EXPECT_FALSE(reader.available());
  CursorIconInfo info;
  info.showing = true;
  EXPECT_FALSE(reader.read(info));
  EXPECT_FALSE(info.showing);
}

}  // namespace
}  // namespace qx::platform::x11
