// A window's bounding shape taken and put back as it was: a window manager's frame, shaped to
// nothing for a screenshot, gets back exactly the shape it had, or none where it had none.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

#include "platform/x11/window_shape.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_x_server.h"

namespace qx::platform::x11 {
namespace {

bool operator==(const std::vector<ScreenArea>& a, const std::vector<ScreenArea>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

TEST(WindowShape, TakenToNothingAndPutBackAsItWas) {
  palvo::test::PrivateXServer server;
  XDisplay display;
  ASSERT_TRUE(display);
  Display* d = display.get();
  const Window plain = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 2, 0, 0);
  const Window shaped = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 200, 200, 100, 0, 0, 0);
  shape_to_ring(d, shaped, 200, 100, 5);
  XSync(d, False);

  const WindowShape plain_before = bounding_shape(d, plain);
  const WindowShape shaped_before = bounding_shape(d, shaped);
  EXPECT_FALSE(plain_before) << "a window without a shape of its own";
  ASSERT_TRUE(shaped_before);
  EXPECT_FALSE(shaped_before->empty());

  for (const Window window : {plain, shaped}) {
    set_bounding_shape(d, window, std::vector<ScreenArea>{});
    XSync(d, False);
    const WindowShape nothing = bounding_shape(d, window);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
  }
  set_bounding_shape(d, plain, plain_before);
  set_bounding_shape(d, shaped, shaped_before);
  XSync(d, False);
  EXPECT_FALSE(bounding_shape(d, plain));
  Bool bounding = True, clip = True;
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned int w = 0, h = 0, cw = 0, ch = 0;
  XShapeQueryExtents(d, plain, &bounding, &x, &y, &w, &h, &clip, &cx, &cy, &cw, &ch);
  EXPECT_FALSE(bounding) << "the whole window again, border and all";
  const WindowShape shaped_after = bounding_shape(d, shaped);
  ASSERT_TRUE(shaped_after);
  EXPECT_TRUE(*shaped_after == *shaped_before);
}

}  // namespace
}  // namespace qx::platform::x11
