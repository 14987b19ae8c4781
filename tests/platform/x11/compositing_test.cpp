// Telling whether a compositing manager runs, on a private X server where the test plays one by
// taking the selection a compositing manager holds; saying a window's opacity again, as a
// compositing manager following the window's properties and a window manager passing them on to
// its frame see it, and as a real xcompmgr draws the screen round the window then.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/x11/compositing.h"
#include "platform/x11/place_repaint.h"
#include "platform/x11/x_display.h"
#include "tests/support/private_compositor.h"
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

// The private server, a connection that plays the other programs (the compositing manager, a
// window manager) and the recorder's own.
class Compositing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(manager_ && recorder_); }
  // A plain window of the other programs', unmapped.
  Window new_window(Window parent = None) {
    Display* d = manager_.get();
    return XCreateSimpleWindow(d, parent != None ? parent : DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  }

  palvo::test::PrivateXServer server_;
  x11::XDisplay manager_;
  x11::XDisplay recorder_;
};

TEST_F(Compositing, AManagerIsSeenByTheSelectionItHolds) {
  EXPECT_FALSE(x11::compositing_manager_running(recorder_.get()));

  Display* d = manager_.get();
  const Window owner = new_window();
  const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
  XSetSelectionOwner(d, selection, owner, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(x11::compositing_manager_running(recorder_.get()));

  XDestroyWindow(d, owner);  // the manager goes away
  XSync(d, False);
  EXPECT_FALSE(x11::compositing_manager_running(recorder_.get()));
  EXPECT_FALSE(x11::compositing_manager_running(nullptr));
}

// metacity, mutter, KWin and xfwm4 hold both selections on one connection; a window manager beside
// a compositing manager of its own (picom, xcompmgr) is another program.
TEST_F(Compositing, AWindowManagerCompositesWhenOneClientHoldsBothSelections) {
  x11::XDisplay compositor;
  ASSERT_TRUE(compositor);
  const auto hold = [](Display* d, const char* selection) {
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, selection, False), owner, CurrentTime);
    XSync(d, False);
    return owner;
  };
  Display* wm = manager_.get();
  const Window managing = hold(wm, "WM_S0");
  EXPECT_FALSE(x11::window_manager_composites(recorder_.get())) << "nothing composites";
  const Window apart = hold(compositor.get(), "_NET_WM_CM_S0");
  EXPECT_FALSE(x11::window_manager_composites(recorder_.get())) << "a compositing manager of its own";
  XDestroyWindow(compositor.get(), apart);
  XSync(compositor.get(), False);
  hold(wm, "_NET_WM_CM_S0");
  EXPECT_TRUE(x11::window_manager_composites(recorder_.get())) << "the window manager's own compositing";
  XDestroyWindow(wm, managing);  // the window manager lets the screen go, its compositor stays
  XSync(wm, False);
  EXPECT_FALSE(x11::window_manager_composites(recorder_.get()));
  EXPECT_FALSE(x11::window_manager_composites(nullptr));
}

TEST_F(Compositing, XcompmgrIsKnownByTheNameOfTheWindowHoldingItsSelection) {
  EXPECT_FALSE(x11::xcompmgr_running(recorder_.get()));
  Display* d = manager_.get();
  const Window owner = new_window();
  XStoreName(d, owner, "picom");
  XSetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False), owner, CurrentTime);
  XSync(d, False);
  EXPECT_FALSE(x11::xcompmgr_running(recorder_.get()));
  XStoreName(d, owner, "xcompmgr");  // as xcompmgr names it
  XSync(d, False);
  EXPECT_TRUE(x11::xcompmgr_running(recorder_.get()));
  EXPECT_FALSE(x11::xcompmgr_running(nullptr));
}

TEST_F(Compositing, FollowingAWindowsPropertiesIsSeen) {
  Display* d = manager_.get();
  const Window frame = new_window();
  XSync(d, False);
  EXPECT_FALSE(x11::properties_followed(recorder_.get(), frame));
  XSelectInput(d, frame, PropertyChangeMask);  // as a compositing manager does once it saw it mapped
  XSync(d, False);
  EXPECT_TRUE(x11::properties_followed(recorder_.get(), frame));
  EXPECT_FALSE(x11::properties_followed(nullptr, frame));
}

// Said again and given back as it was, once the restatement ends.
bool restated(Display* d, Window window, Window frame) {
  x11::OpacityRestatement restatement(d, window, frame);
  return restatement.passed_on();
}

TEST_F(Compositing, TheOpacityIsSaidAgainAndLeftAsItWas) {
  Display* d = manager_.get();
  const Window window = new_window();
  XSelectInput(d, window, PropertyChangeMask);
  XSync(d, False);

  // None held: opaque, then none again.
  EXPECT_TRUE(restated(recorder_.get(), window, window));
  EXPECT_EQ(opacity_notices(d, window), 2);
  EXPECT_FALSE(opacity_of(d, window));

  // One held: the same again.
  set_opacity(d, window, 0x80000000ul);
  opacity_notices(d, window);
  EXPECT_TRUE(restated(recorder_.get(), window, window));
  EXPECT_EQ(opacity_notices(d, window), 1);
  EXPECT_EQ(opacity_of(d, window), 0x80000000ul);
  EXPECT_FALSE(restated(nullptr, window, window));
}

TEST_F(Compositing, TheOpacityIsSaidAgainUntilTheWindowManagerPassedItOnToTheFrame) {
  Display* d = manager_.get();
  const Window frame = new_window();
  const Window window = new_window(frame);
  XSync(d, False);

  // Nobody passes it on: not passed on however long it is asked, the window as it was at the end.
  {
    x11::OpacityRestatement restatement(recorder_.get(), window, frame);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) {
      EXPECT_FALSE(restatement.passed_on());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(opacity_of(d, window), 0xFFFFFFFFul) << "said as opaque meanwhile";
  }
  EXPECT_FALSE(opacity_of(d, window));

  // A window manager copies the window's opacity to its frame, as it finds it when told.
  std::atomic<bool> managing{true};
  std::promise<void> following;
  std::thread window_manager([&] {
    x11::XDisplay wm;
    Display* w = wm.get();
    XSelectInput(w, window, PropertyChangeMask);
    XSync(w, False);
    following.set_value();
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
  const bool followed = following.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(followed) << "the window manager never followed the window";
  if (followed) {
    XSelectInput(d, frame, PropertyChangeMask);  // the compositing manager follows the frame
    XSync(d, False);
    {
      x11::OpacityRestatement restatement(recorder_.get(), window, frame);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      bool passed_on = false;
      while (!passed_on && std::chrono::steady_clock::now() < until) {
        passed_on = restatement.passed_on();
        if (!passed_on) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(passed_on);
    }
    EXPECT_GE(opacity_notices(d, frame), 1);
    EXPECT_FALSE(opacity_of(d, window));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool frame_cleared = false;
    while (!frame_cleared && std::chrono::steady_clock::now() < until) {
      frame_cleared = !opacity_of(d, frame);
      if (!frame_cleared) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(frame_cleared);
  }
  managing = false;
  window_manager.join();
}

}  // namespace

// A real xcompmgr with its own shadows (-c) over a grey window, and a window with alpha, all its
// pixels transparent. xcompmgr can keep a shadow under such a window (see platform/x11/
// compositing.h); as it drops it, once the opacity is said again or made none, it draws anew only
// the window's own place, and the outline of the shadow round the window, drawn before, stays on
// the screen until something else is drawn there. The test draws that outline itself, straight
// onto the screen, where only a new drawing of xcompmgr's takes it away.
class UnderXcompmgr : public ::testing::Test {
 protected:
  static constexpr unsigned long kGrey = 0x808080;
  static constexpr int kRound = 40;
  struct Area {
    int x, y, width, height;
  };
  static constexpr Area kPlace{400, 250, 300, 200};
  static constexpr Area kRoundPlace{kPlace.x - kRound, kPlace.y - kRound, kPlace.width + 2 * kRound,
                                    kPlace.height + 2 * kRound};

  void SetUp() override {
    ASSERT_TRUE(program_ && recorder_);
    compositor_ = std::make_unique<palvo::test::PrivateCompositor>(palvo::test::CompositorKind::SoftShadows);
    Display* d = program_.get();
    const Window desktop = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1280, 720, 0, 0, kGrey);
    XMapWindow(d, desktop);
    XVisualInfo alpha{};
    ASSERT_TRUE(XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &alpha));
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), alpha.visual, AllocNone);
    attributes.background_pixel = 0xFF3366CC;
    attributes.border_pixel = 0;
    window_ = XCreateWindow(d, DefaultRootWindow(d), kPlace.x, kPlace.y, kPlace.width, kPlace.height, 0, 32,
                            InputOutput, alpha.visual, CWColormap | CWBackPixel | CWBorderPixel, &attributes);
    XMapWindow(d, window_);
    XSync(d, False);
    // xcompmgr has drawn what it was told of before, the desktop too, once it shows the window's
    // own colour, and once it shows the window made transparent.
    ASSERT_TRUE(until([&] { return pixel_at(kPlace.x + 10, kPlace.y + 10) == 0x3366CC; })) << "the window";
    const GC clear = XCreateGC(d, window_, 0, nullptr);
    XSetForeground(d, clear, 0);
    XFillRectangle(d, window_, clear, 0, 0, kPlace.width, kPlace.height);
    XFreeGC(d, clear);
    XSync(d, False);
    ASSERT_TRUE(until([&] { return unlike_grey(kRoundPlace) == 0; })) << "the grey desktop through the window";

    // The outline of a shadow round the window, 20 pixels wide.
    XGCValues values{};
    values.foreground = 0x202020;
    values.subwindow_mode = IncludeInferiors;
    const GC gc = XCreateGC(d, DefaultRootWindow(d), GCForeground | GCSubwindowMode, &values);
    XFillRectangle(d, DefaultRootWindow(d), gc, kPlace.x - 20, kPlace.y - 20, kPlace.width + 40, kPlace.height + 40);
    XFreeGC(d, gc);
    XSync(d, False);
    ASSERT_GT(unlike_grey(kRoundPlace), 2 * 20 * (kPlace.width + kPlace.height)) << "the outline on the screen";
  }

  static bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  unsigned long pixel_at(int x, int y) {
    XImage* picture = XGetImage(recorder_.get(), DefaultRootWindow(recorder_.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (picture == nullptr) return 0;
    const unsigned long pixel = XGetPixel(picture, 0, 0) & 0xFFFFFF;
    XDestroyImage(picture);
    return pixel;
  }
  // The screen's pixels in `area` that are not the desktop's grey.
  int unlike_grey(Area area) {
    Display* d = recorder_.get();
    XImage* picture = XGetImage(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.width),
                                static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (picture == nullptr) return -1;
    int unlike = 0;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const unsigned long pixel = XGetPixel(picture, x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - 0x80) > 6) {
            ++unlike;
            break;
          }
      }
    XDestroyImage(picture);
    return unlike;
  }

  palvo::test::PrivateXServer server_;
  x11::XDisplay program_;
  x11::XDisplay recorder_;
  std::unique_ptr<palvo::test::PrivateCompositor> compositor_;
  Window window_ = 0;
};

TEST_F(UnderXcompmgr, TheOpacitySaidAgainHasTheScreenRoundTheWindowDrawnAnew) {
  { x11::OpacityRestatement restatement(recorder_.get(), window_, window_); }
  int unlike = -1;
  EXPECT_TRUE(until([&] { return (unlike = unlike_grey(kRoundPlace)) == 0; }))
      << unlike << " pixels of the outline round the window";
}

TEST_F(UnderXcompmgr, APlaceFollowedWithTheShadowsReachIsDrawnAnewRoundTheWindow) {
  // As the recorder takes the window off the screen for a screenshot, kept mapped.
  Display* own = recorder_.get();
  x11::PlaceRepaint place(own, window_, x11::kXcompmgrShadowReach);
  ASSERT_TRUE(place.clear_and_count(program_.get()));
  x11::set_window_opacity(own, window_, 0);
  place.redraw_all();
  ASSERT_TRUE(until([&] { return place.repainted(); })) << "the place was not drawn anew";
  EXPECT_EQ(unlike_grey(kRoundPlace), 0) << "pixels of the outline round the window";
}
