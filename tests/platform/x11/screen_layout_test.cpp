// The X screen as a whole on a private X server: the root's rectangle, its monitors as a user
// declares them (`xrandr --setmonitor`) with the primary first and the output's own monitor left
// out, and the pointer's place.

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/screen_layout.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_screen_setup.h"

// After the test framework: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace qx::platform::x11 {
namespace {

using palvo::test::declare_monitor;
using palvo::test::PrivateXServer;

TEST(ScreenLayout, TheRootAndItsDeclaredMonitors) {
  PrivateXServer server("2560x720x24");
  XDisplay display;
  ASSERT_TRUE(display);
  EXPECT_EQ(root_area(display.get()), (ScreenArea{0, 0, 2560, 720}));
  // The output alone: one monitor, the whole screen.
  EXPECT_EQ(monitor_areas(display.get()), (std::vector<ScreenArea>{{0, 0, 2560, 720}}));

  ASSERT_TRUE(declare_monitor("L", 0, 0, 1280, 720, false));
  ASSERT_TRUE(declare_monitor("R", 1280, 0, 1280, 720, true));
  EXPECT_EQ(monitor_areas(display.get()), (std::vector<ScreenArea>{{1280, 0, 1280, 720}, {0, 0, 1280, 720}}));

  XWarpPointer(display.get(), 0, DefaultRootWindow(display.get()), 0, 0, 0, 0, 1500, 300);
  XSync(display.get(), False);
  int x = 0, y = 0;
  ASSERT_TRUE(pointer_position(display.get(), x, y));
  EXPECT_EQ(x, 1500);
  EXPECT_EQ(y, 300);
}

TEST(ScreenLayout, NothingWithoutADisplay) {
  EXPECT_EQ(root_area(nullptr), ScreenArea{});
  EXPECT_TRUE(monitor_areas(nullptr).empty());
  int x = 0, y = 0;
  EXPECT_FALSE(pointer_position(nullptr, x, y));
}

}  // namespace
}  // namespace qx::platform::x11
