// Telling whether a compositing manager runs, on a private X server where the test plays one by
// taking the selection a compositing manager holds; saying a window's opacity again, as a
// compositing manager following the window's properties and a window manager passing them on to
// its frame see it.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/x11/compositing.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_x_server.h"

namespace {

namespace x11 = qx::platform::x11;

Atom opacity_atom(Display* d) {
  return XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
}

std::optional<unsigned long> opacity_of(Display* d, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(d, w, opacity_atom(d), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_CARDINAL && count == 1)
    value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;  // Xlib widens 32-bit items with their sign
  if (data != nullptr) XFree(data);
  return value;
}

void set_opacity(Display* d, Window w, unsigned long value) {
  XChangeProperty(d, w, opacity_atom(d), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  XSync(d, False);
}

// The changes of the window's opacity that `d`, which follows its properties, was told of since.
int opacity_notices(Display* d, Window w) {
  XSync(d, False);
  int notices = 0;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == PropertyNotify && event.xproperty.window == w && event.xproperty.atom == opacity_atom(d))
      ++notices;
  }
  return notices;
}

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

TEST(Compositing, XcompmgrIsKnownByTheNameOfTheWindowHoldingItsSelection) {
  palvo::test::PrivateXServer server;
  x11::XDisplay manager;
  x11::XDisplay recorder;
  ASSERT_TRUE(manager && recorder);
  EXPECT_FALSE(x11::xcompmgr_running(recorder.get()));
  Display* d = manager.get();
  const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XStoreName(d, owner, "picom");
  XSetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False), owner, CurrentTime);
  XSync(d, False);
  EXPECT_FALSE(x11::xcompmgr_running(recorder.get()));
  XStoreName(d, owner, "xcompmgr");  // as xcompmgr names it
  XSync(d, False);
  EXPECT_TRUE(x11::xcompmgr_running(recorder.get()));
  EXPECT_FALSE(x11::xcompmgr_running(nullptr));
}

TEST(Compositing, FollowingAWindowsPropertiesIsSeen) {
  palvo::test::PrivateXServer server;
  x11::XDisplay manager;
  x11::XDisplay recorder;
  ASSERT_TRUE(manager && recorder);
  Display* d = manager.get();
  const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSync(d, False);
  EXPECT_FALSE(x11::properties_followed(recorder.get(), frame));
  XSelectInput(d, frame, PropertyChangeMask);  // as a compositing manager does once it saw it mapped
  XSync(d, False);
  EXPECT_TRUE(x11::properties_followed(recorder.get(), frame));
  EXPECT_FALSE(x11::properties_followed(nullptr, frame));
}

TEST(Compositing, TheOpacityIsSaidAgainAndLeftAsItWas) {
  palvo::test::PrivateXServer server;
  x11::XDisplay manager;
  x11::XDisplay recorder;
  ASSERT_TRUE(manager && recorder);
  Display* d = manager.get();
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d, window, PropertyChangeMask);
  XSync(d, False);

  // None held: opaque, then none again.
  EXPECT_TRUE(x11::restate_opacity(recorder.get(), window, window, 100));
  EXPECT_EQ(opacity_notices(d, window), 2);
  EXPECT_FALSE(opacity_of(d, window));

  // One held: the same again.
  set_opacity(d, window, 0x80000000ul);
  opacity_notices(d, window);
  EXPECT_TRUE(x11::restate_opacity(recorder.get(), window, window, 100));
  EXPECT_EQ(opacity_notices(d, window), 1);
  EXPECT_EQ(opacity_of(d, window), 0x80000000ul);
  EXPECT_FALSE(x11::restate_opacity(nullptr, window, window, 100));
}

TEST(Compositing, TheOpacityIsSaidAgainOnceTheWindowManagerPassedItOnToTheFrame) {
  palvo::test::PrivateXServer server;
  x11::XDisplay manager;
  x11::XDisplay recorder;
  ASSERT_TRUE(manager && recorder);
  Display* d = manager.get();
  const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  const Window window = XCreateSimpleWindow(d, frame, 0, 0, 10, 10, 0, 0, 0);
  XSync(d, False);

  // Nobody passes it on: false after the wait, the window as it was.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(x11::restate_opacity(recorder.get(), window, frame, 50));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  EXPECT_FALSE(opacity_of(d, window));

  // A window manager copies the window's opacity to its frame, as it finds it when told.
  std::atomic<bool> managing{true};
  std::thread window_manager([&] {
    x11::XDisplay wm;
    Display* w = wm.get();
    XSelectInput(w, window, PropertyChangeMask);
    XSync(w, False);
    while (managing) {
      while (XPending(w) > 0) {
        XEvent event;
        XNextEvent(w, &event);
        if (event.type != PropertyNotify || event.xproperty.atom != opacity_atom(w)) continue;
        if (const std::optional<unsigned long> value = opacity_of(w, window))
          set_opacity(w, frame, *value);
        else
          XDeleteProperty(w, frame, opacity_atom(w));
        XSync(w, False);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the window manager follows the window
  XSelectInput(d, frame, PropertyChangeMask);                   // the compositing manager the frame
  XSync(d, False);
  EXPECT_TRUE(x11::restate_opacity(recorder.get(), window, frame, 1000));
  EXPECT_GE(opacity_notices(d, frame), 1);
  EXPECT_FALSE(opacity_of(d, window));
  bool frame_cleared = false;
  for (int i = 0; i < 1000 && !frame_cleared; ++i) {
    frame_cleared = !opacity_of(d, frame);
    if (!frame_cleared) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(frame_cleared);
  managing = false;
  window_manager.join();
}

}  // namespace
