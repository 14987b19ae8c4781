// The screen grabber against private X servers: a window of four coloured quadrants is grabbed
// whole, partly off the screen, with and without shared memory, on screens of 32, 16 and 15 bits
// (16 bits a pixel); a screen resized while grabbing; another thread's X error while the server
// takes the shared memory; an 8-bit palette screen is refused.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "platform/x11/screen_grabber.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_x_server.h"
#include "tests/support/screen_resizer.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_wait.h"
#include "tests/support/x_errors.h"
#include "tests/support/x_quadrant_window.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::PrivateXServer;
using palvo::test::QuadrantWindow;
using palvo::test::Rgb;
using palvo::test::ScreenResizer;
using palvo::test::kBlack;

uint8_t channel(uint32_t value, unsigned long mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<uint8_t>(((value & mask) >> shift) * 255 / top);
}

// The pixel at (x, y) of a grabbed picture, read through the grabber's layout.
Rgb pixel(const ScreenImage& image, const PixelLayout& layout, int x, int y) {
  const int bytes = layout.bits_per_pixel / 8;
  const uint8_t* p = image.data + static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * bytes;
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint32_t>(p[layout.msb_first ? bytes - 1 - i : i]) << (8 * i);
  return {channel(value, layout.red_mask), channel(value, layout.green_mask), channel(value, layout.blue_mask)};
}

// Grabs (x, y, w, h) and compares every 7th pixel with what should be there: the window's
// quadrants, the server's black background around it, black beyond the screen's edges.
void expect_grab_matches(ScreenGrabber& grabber, const QuadrantWindow& window, int x, int y, int w, int h,
                         int screen_width, int screen_height) {
  ScreenImage out;
  ASSERT_TRUE(grabber.grab(x, y, w, h, out));
  ASSERT_EQ(out.width, w);
  ASSERT_EQ(out.height, h);
  ASSERT_GE(out.stride, w * grabber.layout().bits_per_pixel / 8);
  int checked = 0;
  for (int py = 0; py < h; py += 7)
    for (int px = 0; px < w; px += 7) {
      const int sx = x + px;
      const int sy = y + py;
      const bool on_screen = sx >= 0 && sy >= 0 && sx < screen_width && sy < screen_height;
      const Rgb want = on_screen ? window.expected(sx, sy) : kBlack;
      const Rgb got = pixel(out, grabber.layout(), px, py);
      ASSERT_TRUE(want == got) << "at " << px << "," << py << " got " << int(got.r) << "," << int(got.g) << ","
                               << int(got.b);
      ++checked;
    }
  EXPECT_GT(checked, 100);
}

TEST(ScreenGrabber, GrabsTheQuadrantsOfAWindowAtEachDepthWithSharedMemoryAndWithout) {
  struct Case {
    const char* screen;
    bool shared_memory;
    int bits_per_pixel;
  };
  for (const Case& c : {Case{"1280x720x24", true, 32}, Case{"1280x720x24", false, 32}, Case{"1280x720x16", true, 16},
                        Case{"1280x720x15", false, 16}}) {
    SCOPED_TRACE(std::string(c.screen) + (c.shared_memory ? " MIT-SHM" : " plain image requests"));
    PrivateXServer server(c.screen, c.shared_memory ? nullptr : "MIT-SHM");
    QuadrantWindow window(100, 80, 200, 160);
    ScreenGrabber grabber;
    ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
    EXPECT_EQ(grabber.layout().bits_per_pixel, c.bits_per_pixel);
    EXPECT_EQ(grabber.screen_width(), 1280);
    EXPECT_EQ(grabber.screen_height(), 720);
    expect_grab_matches(grabber, window, 100, 80, 200, 160, 1280, 720);
    EXPECT_EQ(grabber.using_shared_memory(), c.shared_memory);
    // A smaller rectangle inside, twice: the second grab reuses the first one's image.
    expect_grab_matches(grabber, window, 150, 120, 100, 80, 1280, 720);
    expect_grab_matches(grabber, window, 150, 120, 100, 80, 1280, 720);
  }
}

TEST(ScreenGrabber, ARectanglePartlyOffTheScreenIsBlackOutside) {
  PrivateXServer server;
  QuadrantWindow right_bottom(1180, 650, 200, 160);
  QuadrantWindow left_top(-60, -40, 200, 160);
  ScreenGrabber grabber;
  ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
  expect_grab_matches(grabber, right_bottom, 1180, 650, 200, 160, 1280, 720);
  expect_grab_matches(grabber, left_top, -60, -40, 200, 160, 1280, 720);
  // Wholly outside: black, and still a grab.
  ScreenImage out;
  ASSERT_TRUE(grabber.grab(2000, 2000, 64, 48, out));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width * 4; ++x) ASSERT_EQ(out.data[y * out.stride + x], 0);
}

// A screen made smaller while grabbing: what is still on it is grabbed, the rest is black, and
// shared memory keeps working at the new size; grown back, the whole rectangle returns.
TEST(ScreenGrabber, FollowsTheScreenThroughAResize) {
  struct Case {
    const char* what;
    bool wait_for_the_event;  // false: the grab comes before the resize's event is read
  };
  for (const Case& c : {Case{"after the resize's event", true}, Case{"before the resize's event", false}}) {
    SCOPED_TRACE(c.what);
    PrivateXServer server("1280x720x24");
    QuadrantWindow window(500, 300, 600, 400);
    ScreenGrabber grabber;
    ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
    expect_grab_matches(grabber, window, 400, 200, 800, 500, 1280, 720);
    ScreenResizer resizer;
    resizer.resize(800, 600);
    if (c.wait_for_the_event) {
      ScreenImage ignored;
      ASSERT_TRUE(grabber.grab(0, 0, 16, 16, ignored));
      EXPECT_EQ(grabber.screen_width(), 800);
      EXPECT_EQ(grabber.screen_height(), 600);
    }
    for (int i = 0; i < 3; ++i) expect_grab_matches(grabber, window, 400, 200, 800, 500, 800, 600);
    EXPECT_TRUE(grabber.using_shared_memory());
    resizer.resize(1280, 720);
    expect_grab_matches(grabber, window, 400, 200, 800, 500, 1280, 720);
    EXPECT_TRUE(grabber.using_shared_memory());
  }
}

// Only an error on the grabber's own connection tells that the server cannot reach its memory.
// Another thread's connection has one while the grabber waits for the server to take the memory:
// that thread holds the server (a server grab of its own) until the grabber waits there, has its
// error answered, and lets the server go. The grab went on with plain requests after it.
TEST(ScreenGrabber, AnotherConnectionsXErrorWhileTheServerTakesTheSharedMemoryChangesNothing) {
  PrivateXServer server;
  QuadrantWindow window(100, 80, 200, 160);
  ScreenGrabber grabber;
  ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
  XDisplay other;
  ASSERT_TRUE(other);
  palvo::test::TraceCapture trace;
  XGrabServer(other.get());
  XSync(other.get(), False);
  std::atomic<pid_t> grabbing{0};
  bool grabbed = false;
  ScreenImage image;
  std::thread grab([&] {
    grabbing = static_cast<pid_t>(::syscall(SYS_gettid));
    grabbed = grabber.grab(100, 80, 200, 160, image);
  });
  // Its first grab makes the shared image: the first answer it waits for is the server's to the
  // attach of the memory.
  bool waited = false;
  for (int i = 0; i < 2000 && !waited; ++i) {
    waited = grabbing != 0 && palvo::test::waits_in_poll(grabbing);
    if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  palvo::test::send_failing_request(other.get());
  XSync(other.get(), False);
  XUngrabServer(other.get());
  XSync(other.get(), False);
  grab.join();
  ASSERT_TRUE(waited) << "the grabber never waited for the server";
  EXPECT_EQ(palvo::test::traced_x_errors(trace), 1) << "the other connection's error: " << trace.text();
  EXPECT_TRUE(grabbed);
  EXPECT_TRUE(grabber.using_shared_memory()) << "the grab went on with plain requests";
  expect_grab_matches(grabber, window, 100, 80, 200, 160, 1280, 720);
  EXPECT_TRUE(grabber.using_shared_memory());
}

TEST(ScreenGrabber, AnEightBitPaletteScreenIsRefused) {
  PrivateXServer server("640x480x8");
  ScreenGrabber grabber;
  EXPECT_EQ(grabber.status(), ScreenGrabber::kUnsupportedScreen);
  ScreenImage out;
  EXPECT_FALSE(grabber.grab(0, 0, 32, 32, out));
  EXPECT_EQ(out.data, nullptr);
}

TEST(ScreenGrabber, NoServerMeansNoDisplay) {
  ScreenGrabber grabber(":65000");
  EXPECT_EQ(grabber.status(), ScreenGrabber::kNoDisplay);
  ScreenImage out;
  EXPECT_FALSE(grabber.grab(0, 0, 16, 16, out));
}

}  // namespace
}  // namespace qx::platform::x11
