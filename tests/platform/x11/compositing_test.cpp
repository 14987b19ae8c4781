// Telling whether a compositing manager runs, on a private X server where the test plays one by
// taking the selection a compositing manager holds.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "platform/x11/compositing.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_x_server.h"

namespace {

TEST(Compositing, AManagerIsSeenByTheSelectionItHolds) {
  palvo::test::PrivateXServer server;
  qx::platform::x11::XDisplay manager;
  qx::platform::x11::XDisplay recorder;
  ASSERT_TRUE(manager && recorder);
  EXPECT_FALSE(qx::platform::x11::compositing_manager_running(recorder.get()));

  Display* d = manager.get();
  const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
  XSetSelectionOwner(d, selection, owner, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(qx::platform::x11::compositing_manager_running(recorder.get()));

  XDestroyWindow(d, owner);  // the manager goes away
  XSync(d, False);
  EXPECT_FALSE(qx::platform::x11::compositing_manager_running(recorder.get()));
  EXPECT_FALSE(qx::platform::x11::compositing_manager_running(nullptr));
}

}  // namespace
