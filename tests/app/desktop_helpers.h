#pragma once
// Another program's windows and the user's hands for the main-window tests: a plain X window of
// one colour created on a connection of its own (so the recorder sees a foreign window), the
// rectangle it takes on the screen with its frame, the screen's pixels, and xdotool or XTest for
// the pointer and the keys.

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <string>

// Last: Xlib's macros clash with Qt's and the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/support/own_title_bar.h"
#include "tests/support/x_placed_window.h"
#include "tests/support/x_stacking.h"

namespace palvo::test {

// The window with the frame a window manager drew around it, in root coordinates.
inline QRect outer_rect_of(Display* d, Window window) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, root_child_of(d, window), &a) == 0) return QRect();
  return QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

// The window itself, without a frame, in root coordinates.
inline QRect window_rect_of(Display* d, Window window) {
  XWindowAttributes a;
  int x = 0, y = 0;
  Window child = 0;
  if (XGetWindowAttributes(d, window, &a) == 0 ||
      !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return QRect();
  return QRect(x, y, a.width, a.height);
}

// Whether the window manager says it takes that request or property (in "_NET_SUPPORTED").
inline bool window_manager_supports(Display* d, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool supported = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const Atom wanted = XInternAtom(d, name, False);
    const auto* atoms = reinterpret_cast<const Atom*>(data);  // Xlib hands 32-bit items as longs
    for (unsigned long i = 0; i < count && !supported; ++i) supported = atoms[i] == wanted;
  }
  if (data != nullptr) XFree(data);
  return supported;
}

// Whether `window` is a shown input-only window (one that takes the pointer and shows nothing)
// over that rectangle of root coordinates.
inline bool input_only_over(Display* d, Window window, const QRect& area) {
  XWindowAttributes a;
  return window != 0 && XGetWindowAttributes(d, window, &a) != 0 && a.c_class == InputOnly &&
         a.map_state == IsViewable && QRect(a.x, a.y, a.width, a.height) == area;
}

// Where the pointer is and which child of the root lies under it, for a failure's message.
inline std::string pointer_report(Display* d, Window bar, Window frame) {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) return "no pointer";
  const std::string over = child == root_child_of(d, bar)     ? "the bar"
                           : child == root_child_of(d, frame) ? "the frame"
                           : child == 0                       ? "the root"
                                                              : "window " + std::to_string(child);
  const QRect r = outer_rect_of(d, bar);
  return "pointer at " + std::to_string(x) + "," + std::to_string(y) + " over " + over + "; the bar on the screen at " +
         std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The screen's pixels in that rectangle of root coordinates, as the X server holds them, in its own
// pixels (a true-colour screen of 8 bits a colour).
inline QImage root_picture(Display* d, const QRect& area) {
  XImage* image =
      XGetImage(d, DefaultRootWindow(d), area.x(), area.y(), area.width(), area.height(), AllPlanes, ZPixmap);
  if (image == nullptr) return QImage();
  QImage picture(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < area.width(); ++x) line[x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return picture;
}

// The screen's pixel at (x, y).
inline QColor root_pixel(Display* d, int x, int y) {
  const QImage pixel = root_picture(d, QRect(x, y, 1, 1));
  return pixel.isNull() ? QColor() : pixel.pixelColor(0, 0);
}

class ForeignWindow {
 public:
  // `own_title_bar`: the window draws its own title bar, with see-through shadow margins of these
  // widths inside it. `type`: the window's kind as it tells the window manager
  // ("_NET_WM_WINDOW_TYPE_DESKTOP" for a desktop's own window, which stays beneath every other).
  ForeignWindow(const QRect& area, unsigned long rgb, const QMargins& own_title_bar = QMargins(),
                const char* type = nullptr) {
    display_ = XOpenDisplay(nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.x(), area.y(), area.width(),
                                  area.height(), 0, 0, rgb);
    if (type != nullptr) {
      const Atom kind = XInternAtom(display_, type, False);
      XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&kind), 1);
    }
    if (!own_title_bar.isNull())
      declare_own_title_bar(display_, window_, own_title_bar.left(), own_title_bar.right(), own_title_bar.top(),
                            own_title_bar.bottom());
    keep_user_place(display_, window_, area);
    XSelectInput(display_, window_, KeyPressMask | ButtonPressMask);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~ForeignWindow() { XCloseDisplay(display_); }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  // The window with the frame a window manager drew around it, in root coordinates.
  QRect outer_rect() const { return outer_rect_of(display_, window_); }
  bool viewable() const {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, window_, &a) != 0 && a.map_state == IsViewable;
  }
  // Painted in another colour by the X server, at once.
  void set_colour(unsigned long rgb) {
    XSetWindowBackground(display_, window_, rgb);
    XClearWindow(display_, window_);
    XSync(display_, False);
  }
  void take_focus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  unsigned long window() const { return window_; }
  // Whether a press of the key with that keysym arrived since the last call.
  bool received_key(unsigned long keysym) {
    return received([keysym](XEvent& e) { return e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == keysym; });
  }
  // Whether a press of a mouse button arrived since the last call.
  bool received_button() {
    return received([](XEvent& e) { return e.type == ButtonPress; });
  }

 private:
  // Reads every event that arrived; whether one of them is `wanted`.
  template <typename Wanted>
  bool received(Wanted wanted) {
    bool seen = false;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      seen = wanted(event) || seen;
    }
    return seen;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
};

// Paints a ring `width` pixels wide round `inside` straight onto the screen (the root window, over
// every window), as a compositing manager leaves what it drew there before: under one it stays until
// the manager draws that part of the screen anew.
inline void paint_ring_on_screen(Display* d, const QRect& inside, int width, unsigned long rgb) {
  XGCValues values{};
  values.foreground = rgb;
  values.subwindow_mode = IncludeInferiors;
  const GC gc = XCreateGC(d, DefaultRootWindow(d), GCForeground | GCSubwindowMode, &values);
  const QRect outer = inside.adjusted(-width, -width, width, width);
  XRectangle sides[] = {
      {static_cast<short>(outer.x()), static_cast<short>(outer.y()), static_cast<unsigned short>(outer.width()),
       static_cast<unsigned short>(width)},
      {static_cast<short>(outer.x()), static_cast<short>(inside.bottom() + 1),
       static_cast<unsigned short>(outer.width()), static_cast<unsigned short>(width)},
      {static_cast<short>(outer.x()), static_cast<short>(inside.y()), static_cast<unsigned short>(width),
       static_cast<unsigned short>(inside.height())},
      {static_cast<short>(inside.right() + 1), static_cast<short>(inside.y()), static_cast<unsigned short>(width),
       static_cast<unsigned short>(inside.height())},
  };
  XFillRectangles(d, DefaultRootWindow(d), gc, sides, 4);
  XFreeGC(d, gc);
  XSync(d, False);
}

// Runs xdotool with these arguments on the test's display; true when it succeeded.
inline bool xdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments).c_str()) == 0;
}

// The key with that name pressed and let go in one go, as a quick hand does: xdotool waits between
// the two, and a release late on a loaded machine lets the X server's auto-repeat press it again,
// which gives the focused program the later time of a key of its own.
inline bool tap_key(const char* name) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
  const bool sent = code != 0 && XTestFakeKeyEvent(d, code, True, CurrentTime) != 0 &&
                    XTestFakeKeyEvent(d, code, False, CurrentTime) != 0;
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}

inline bool move_pointer(QPoint p) {
  return xdotool("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()));
}

}  // namespace palvo::test
