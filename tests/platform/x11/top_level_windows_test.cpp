// The top-level window list on private X servers, without and with a window manager: mapped
// windows topmost first, nothing unmapped, override-redirect or of our own; with a manager the
// rectangles are those of the frames it draws. Whether the frames round a window, as window
// managers lay them, may show anything but the window.

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/top_level_windows.h"
#include "tests/support/own_title_bar.h"
#include "tests/support/private_window_manager.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_stacking.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::PrivateWindowManager;
using palvo::test::PrivateXServer;

Window make_window(Display* d, int x, int y, int w, int h, bool override_redirect = false, bool map = true) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = override_redirect ? True : False;
  const Window window = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
  // Where the manager should put it: exactly where asked.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(d, window, &hints);
  if (map) XMapRaised(d, window);
  XSync(d, False);
  return window;
}

std::vector<unsigned long> ids(const std::vector<TopLevelWindow>& list) {
  std::vector<unsigned long> out;
  for (const TopLevelWindow& w : list) out.push_back(w.window);
  return out;
}

bool listed(const std::vector<TopLevelWindow>& list, unsigned long window) {
  return std::any_of(list.begin(), list.end(), [&](const TopLevelWindow& w) { return w.window == window; });
}

// Lists until every wanted window is there (a manager maps windows a moment later).
std::vector<TopLevelWindow> list_when_present(Display* d, const std::vector<unsigned long>& own,
                                              const std::vector<unsigned long>& wanted) {
  std::vector<TopLevelWindow> list;
  for (int i = 0; i < 300; ++i) {
    list = list_top_level_windows(d, own);
    if (std::all_of(wanted.begin(), wanted.end(), [&](unsigned long w) { return listed(list, w); })) return list;
    usleep(10000);
  }
  return list;
}

struct ClientBox {
  int x = 0, y = 0, width = 0, height = 0;
};

ClientBox client_box(Display* d, Window w) {
  ClientBox box;
  XWindowAttributes a;
  Window child = 0;
  if (XGetWindowAttributes(d, w, &a) != 0 && XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &box.x, &box.y, &child)) {
    box.width = a.width;
    box.height = a.height;
  }
  return box;
}

TEST(TopLevelWindows, WithoutAManagerTheMappedRootChildrenTopmostFirst) {
  PrivateXServer server;
  XDisplay display;
  Display* d = display.get();
  const Window bottom = make_window(d, 10, 20, 300, 200);
  const Window middle = make_window(d, 100, 120, 400, 300);
  const Window top = make_window(d, -50, 600, 200, 300);
  const Window hidden = make_window(d, 0, 0, 50, 50, false, false);
  const Window menu = make_window(d, 0, 0, 60, 60, true);
  const Window own = make_window(d, 700, 10, 80, 80);

  const std::vector<TopLevelWindow> list = list_top_level_windows(d, {own});
  EXPECT_EQ(ids(list), (std::vector<unsigned long>{top, middle, bottom}));
  for (Window absent : {hidden, menu, own}) EXPECT_FALSE(listed(list, absent));
  ASSERT_EQ(list.size(), 3u);
  // Root coordinates, right and bottom just outside; cutting to the screen is the caller's.
  EXPECT_EQ(list[0].left, -50);
  EXPECT_EQ(list[0].top, 600);
  EXPECT_EQ(list[0].right, 150);
  EXPECT_EQ(list[0].bottom, 900);
  EXPECT_EQ(list[2].left, 10);
  EXPECT_EQ(list[2].right, 310);

  // Raising the bottom one puts it first.
  XRaiseWindow(d, bottom);
  XSync(d, False);
  EXPECT_EQ(ids(list_top_level_windows(d, {own})), (std::vector<unsigned long>{bottom, top, middle}));
}

TEST(TopLevelWindows, WithAManagerTheClientsWithTheirFrames) {
  PrivateXServer server;
  PrivateWindowManager manager;
  XDisplay display;
  Display* d = display.get();
  const Window first = make_window(d, 200, 150, 320, 240);
  const Window second = make_window(d, 400, 300, 300, 200);
  const Window own = make_window(d, 50, 50, 100, 100);
  const Window menu = make_window(d, 0, 0, 60, 60, true);

  // The manager frames, places and sizes a window in several steps; wait until both frames hold
  // their clients with a title bar above.
  std::vector<TopLevelWindow> list;
  for (int i = 0; i < 300; ++i) {
    list = list_when_present(d, {own}, {first, second});
    if (std::all_of(list.begin(), list.end(), [&](const TopLevelWindow& entry) {
          const ClientBox client = client_box(d, entry.window);
          return entry.left <= client.x && entry.top < client.y && entry.right >= client.x + client.width &&
                 entry.bottom >= client.y + client.height;
        }))
      break;
    usleep(10000);
  }
  // A window mapped later stands above the earlier one.
  EXPECT_EQ(ids(list), (std::vector<unsigned long>{second, first}));
  for (Window absent : {own, menu}) EXPECT_FALSE(listed(list, absent));

  // Each rectangle is the manager's frame: the root child that holds the client.
  for (const TopLevelWindow& entry : list) {
    const Window frame_window = palvo::test::root_child_of(d, entry.window);
    ASSERT_NE(frame_window, entry.window) << "the manager did not frame the window";
    XWindowAttributes frame;
    ASSERT_TRUE(XGetWindowAttributes(d, frame_window, &frame));
    EXPECT_EQ(entry.left, frame.x);
    EXPECT_EQ(entry.top, frame.y);
    EXPECT_EQ(entry.right, frame.x + frame.width + 2 * frame.border_width);
    EXPECT_EQ(entry.bottom, frame.y + frame.height + 2 * frame.border_width);
    const ClientBox client = client_box(d, entry.window);
    EXPECT_LT(entry.top, client.y);  // the title bar counts
    EXPECT_GE(entry.bottom, client.y + client.height);
  }
}

// A window that draws its own title bar is listed without its see-through shadow margins, with and
// without a manager: a click on it picks what a person sees of it.
TEST(TopLevelWindows, AWindowDrawingItsOwnTitleBarIsListedWithoutItsShadowMargins) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with a manager" : "without a manager");
    PrivateXServer server;
    std::unique_ptr<PrivateWindowManager> manager;
    if (managed) manager = std::make_unique<PrivateWindowManager>();
    XDisplay display;
    Display* d = display.get();
    const Window plain = make_window(d, 600, 400, 200, 100);
    const Window own_title_bar = make_window(d, 200, 150, 350, 200, false, false);
    palvo::test::declare_own_title_bar(d, own_title_bar, 26, 26, 23, 29);
    XMapRaised(d, own_title_bar);
    XSync(d, False);

    // What the screen holds of it: the root child that holds it (its frame, if it has one) less the
    // margins. The manager places and frames it in several steps.
    TopLevelWindow expected, listed;
    const auto same = [](const TopLevelWindow& a, const TopLevelWindow& b) {
      return a.window == b.window && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (int i = 0; i < 300; ++i) {
      const std::vector<TopLevelWindow> list = list_when_present(d, {}, {own_title_bar, plain});
      XWindowAttributes outer;
      if (list.size() == 2 && XGetWindowAttributes(d, palvo::test::root_child_of(d, own_title_bar), &outer)) {
        const int border = 2 * outer.border_width;
        expected = TopLevelWindow{own_title_bar, outer.x + 26, outer.y + 23, outer.x + outer.width + border - 26,
                                  outer.y + outer.height + border - 29};
        listed = list[0];
        if (same(listed, expected) && expected.right - expected.left <= 300) break;
      }
      usleep(10000);
    }
    EXPECT_TRUE(same(listed, expected)) << "listed " << listed.window << " at " << listed.left << "," << listed.top
                                        << " to " << listed.right << "," << listed.bottom << "; on the screen at "
                                        << expected.left << "," << expected.top << " to " << expected.right << ","
                                        << expected.bottom;
    // No frame of the manager's: the window less its margins.
    EXPECT_EQ(expected.right - expected.left, 298);
    EXPECT_EQ(expected.bottom - expected.top, 148);
  }
}

TEST(TopLevelWindows, NoDisplayListsNothing) { EXPECT_TRUE(list_top_level_windows(nullptr, {}).empty()); }

// Frames round a window with an alpha channel, as window managers lay them out: where the frame
// lies against the window, its border, its depth, and how deep the window lies.
struct FrameLayout {
  const char* name;
  int title_bar;     // the height of the outer frame above the window
  int border;        // the outer frame's own border
  bool frame_alpha;  // the frames of the window's depth (32), or of the screen's (24)
  int depth;         // frames between the root and the window
  bool adds_nothing;
};

const FrameLayout kFrameLayouts[] = {
    {"none", 0, 0, true, 0, true},
    {"exactly under", 0, 0, true, 1, true},
    {"two deep exactly under", 0, 0, true, 2, false},
    {"with a title bar", 20, 0, true, 1, false},
    {"two deep with a title bar", 20, 0, true, 2, false},
    {"with a border", 0, 2, true, 1, false},
    {"of the screen's depth", 0, 0, false, 1, false},
};

TEST(TopLevelWindows, AFrameAddsNothingOnlyWhenItLiesExactlyRoundTheWindow) {
  PrivateXServer server;
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XVisualInfo alpha{};
  ASSERT_TRUE(XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &alpha)) << "no visual with alpha";
  const Colormap colours = XCreateColormap(d, DefaultRootWindow(d), alpha.visual, AllocNone);
  const auto make = [&](Window parent, int x, int y, int width, int height, int border, bool with_alpha) {
    XSetWindowAttributes attributes{};
    attributes.colormap = with_alpha ? colours : CopyFromParent;
    const unsigned long mask = CWBorderPixel | CWBackPixel | (with_alpha ? CWColormap : 0);
    const Window w = XCreateWindow(d, parent, x, y, width, height, border, with_alpha ? 32 : CopyFromParent,
                                   InputOutput, with_alpha ? alpha.visual : CopyFromParent, mask, &attributes);
    XMapWindow(d, w);
    return w;
  };
  const int width = 300, height = 200;
  for (const FrameLayout& layout : kFrameLayouts) {
    SCOPED_TRACE(layout.name);
    // The outer frame holds the title bar; a frame inside it lies exactly under the window.
    Window parent = DefaultRootWindow(d);
    int top = 0;
    for (int i = 0; i < layout.depth; ++i) {
      parent = i == 0 ? make(parent, 100, 80, width, height + layout.title_bar, layout.border, layout.frame_alpha)
                      : make(parent, 0, top, width, height, 0, layout.frame_alpha);
      top = i == 0 ? layout.title_bar : 0;
    }
    const Window window = make(parent, 0, top, width, height, 0, true);
    XSync(d, False);
    EXPECT_EQ(frame_adds_nothing(d, window), layout.adds_nothing);
  }
  XFreeColormap(d, colours);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace qx::platform::x11
