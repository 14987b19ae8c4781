// Following the repaint of the place a window leaves, under a window manager (openbox) that puts
// the window into a frame as it is shown and destroys the frame as it goes: the selection of a
// program's main window, shown and taken off the screen again and again, makes no X error.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/place_repaint.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"
#include "tests/support/private_window_manager.h"
#include "tests/support/private_x_server.h"
#include "tests/support/test_env.h"
#include "tests/support/x_errors.h"
#include "tests/support/x_stacking.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::PrivateWindowManager;
using palvo::test::PrivateXServer;

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

bool viewable(Display* d, Window window) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable;
}

TEST(PlaceRepaint, AWindowTakenOffTheScreenOutOfItsFrameMakesNoXError) {
  PrivateXServer server;
  PrivateWindowManager manager;
  palvo::test::TraceCapture trace;
  XDisplay program;
  XDisplay follower;
  ASSERT_TRUE(program);
  ASSERT_TRUE(follower);
  Display* d = program.get();
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 200, 400, 300, 0, 0, 0x336699);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = 300;
  hints.y = 200;
  hints.width = 400;
  hints.height = 300;
  XSetWMNormalHints(d, window, &hints);
  for (int selection = 1; selection <= 3; ++selection) {
    SCOPED_TRACE("selection " + std::to_string(selection));
    XMapRaised(d, window);
    XSync(d, False);
    Window frame = 0;
    ASSERT_TRUE(eventually([&] {
      frame = palvo::test::root_child_of(d, window);
      return frame != window && viewable(d, frame) && viewable(d, window);
    })) << "the window manager did not frame the window";
    // Every error of the follower's connection while the selection follows the place.
    XErrorTrap errors(follower.get());
    {
      PlaceRepaint place(follower.get(), window);
      place.count_from_unmap();
      XUnmapWindow(d, window);
      XSync(d, False);
      ASSERT_TRUE(eventually([&] { return place.repainted(); })) << "the place was never drawn anew";
      ASSERT_TRUE(eventually([&] { return !palvo::test::is_root_child(d, frame); }))
          << "the window manager kept the frame";
    }
    EXPECT_FALSE(errors.caught());
  }
  EXPECT_EQ(palvo::test::traced_x_errors(trace), 0) << trace.text();
}

}  // namespace
}  // namespace qx::platform::x11
