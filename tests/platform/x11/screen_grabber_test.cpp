// The screen grabber against private X servers: a window of four coloured quadrants is grabbed
// whole, partly off the screen, with and without shared memory; a 16-bit screen is refused.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "platform/x11/screen_grabber.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_x_server.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::PrivateXServer;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Top-left, top-right, bottom-left, bottom-right.
constexpr Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr Rgb kBlack = {0, 0, 0};

// An undecorated window whose background pixmap holds the four quadrants, so the server paints
// it without help from this process.
class QuadrantWindow {
 public:
  QuadrantWindow(int x, int y, int width, int height) : width_(width), height_(height) {
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    Pixmap picture = XCreatePixmap(d, window_, width, height, DefaultDepth(d, screen));
    GC gc = XCreateGC(d, picture, 0, nullptr);
    for (int q = 0; q < 4; ++q) {
      const Rgb& c = kQuadrants[q];
      XSetForeground(d, gc, (static_cast<unsigned long>(c.r) << 16) | (c.g << 8) | c.b);
      XFillRectangle(d, picture, gc, q % 2 * width / 2, q / 2 * height / 2, width / 2, height / 2);
    }
    XFreeGC(d, gc);
    XSetWindowBackgroundPixmap(d, window_, picture);
    XFreePixmap(d, picture);
    XMapRaised(d, window_);
    XSync(d, False);
  }
  Rgb expected(int local_x, int local_y) const {
    if (local_x < 0 || local_y < 0 || local_x >= width_ || local_y >= height_) return kBlack;
    return kQuadrants[(local_x >= width_ / 2 ? 1 : 0) + (local_y >= height_ / 2 ? 2 : 0)];
  }

 private:
  XDisplay display_;
  unsigned long window_ = 0;
  int width_;
  int height_;
};

Rgb pixel(const std::vector<uint8_t>& bgra, int width, int x, int y) {
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return {p[2], p[1], p[0]};
}

// Grabs (x, y, w, h) and compares every 7th pixel with what should be there: the window's
// quadrants, the server's black background around it, black beyond the screen's edges.
void expect_grab_matches(ScreenGrabber& grabber, const QuadrantWindow& window, int window_x, int window_y, int x,
                         int y, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0x55);
  ASSERT_TRUE(grabber.grab(x, y, w, h, out.data()));
  int checked = 0;
  for (int py = 0; py < h; py += 7)
    for (int px = 0; px < w; px += 7) {
      const int sx = x + px;
      const int sy = y + py;
      const bool on_screen = sx >= 0 && sy >= 0 && sx < grabber.screen_width() && sy < grabber.screen_height();
      const Rgb want = on_screen ? window.expected(sx - window_x, sy - window_y) : kBlack;
      const Rgb got = pixel(out, w, px, py);
      ASSERT_TRUE(want == got) << "at " << px << "," << py << " got " << int(got.r) << "," << int(got.g) << ","
                               << int(got.b);
      ++checked;
    }
  EXPECT_GT(checked, 100);
}

TEST(ScreenGrabber, GrabsTheQuadrantsOfAWindowThroughSharedMemoryAndWithout) {
  struct Case {
    const char* what;
    bool shared_memory;
  };
  for (const Case& c : {Case{"MIT-SHM", true}, Case{"plain image requests", false}}) {
    SCOPED_TRACE(c.what);
    PrivateXServer server("1280x720x24", c.shared_memory ? nullptr : "MIT-SHM");
    QuadrantWindow window(100, 80, 200, 160);
    ScreenGrabber grabber;
    ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
    EXPECT_EQ(grabber.screen_width(), 1280);
    EXPECT_EQ(grabber.screen_height(), 720);
    expect_grab_matches(grabber, window, 100, 80, 100, 80, 200, 160);
    EXPECT_EQ(grabber.using_shared_memory(), c.shared_memory);
    // A smaller rectangle inside, twice: the second grab reuses the first one's image.
    expect_grab_matches(grabber, window, 100, 80, 150, 120, 100, 80);
    expect_grab_matches(grabber, window, 100, 80, 150, 120, 100, 80);
  }
}

TEST(ScreenGrabber, ARectanglePartlyOffTheScreenIsBlackOutside) {
  PrivateXServer server;
  QuadrantWindow right_bottom(1180, 650, 200, 160);
  QuadrantWindow left_top(-60, -40, 200, 160);
  ScreenGrabber grabber;
  ASSERT_EQ(grabber.status(), ScreenGrabber::kReady);
  expect_grab_matches(grabber, right_bottom, 1180, 650, 1180, 650, 200, 160);
  expect_grab_matches(grabber, left_top, -60, -40, -60, -40, 200, 160);
  // Wholly outside: black, and still a grab.
  std::vector<uint8_t> out(64 * 48 * 4, 0x55);
  ASSERT_TRUE(grabber.grab(2000, 2000, 64, 48, out.data()));
  for (uint8_t byte : out) ASSERT_EQ(byte, 0);
}

TEST(ScreenGrabber, ASixteenBitScreenIsRefused) {
  PrivateXServer server("640x480x16");
  ScreenGrabber grabber;
  EXPECT_EQ(grabber.status(), ScreenGrabber::kUnsupportedScreen);
  std::vector<uint8_t> out(32 * 32 * 4);
  EXPECT_FALSE(grabber.grab(0, 0, 32, 32, out.data()));
}

TEST(ScreenGrabber, NoServerMeansNoDisplay) {
  ScreenGrabber grabber(":65000");
  EXPECT_EQ(grabber.status(), ScreenGrabber::kNoDisplay);
  std::vector<uint8_t> out(16 * 16 * 4);
  EXPECT_FALSE(grabber.grab(0, 0, 16, 16, out.data()));
}

}  // namespace
}  // namespace qx::platform::x11
