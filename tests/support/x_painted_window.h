#pragma once
// An undecorated window whose picture the X server paints itself (its background pixmap), so that
// it stays on the screen without help from this process, on the display named by $DISPLAY.

#include <X11/Xlib.h>

#include <functional>

#include "platform/x11/x_display.h"

namespace palvo::test {

class ServerPaintedWindow {
 public:
  // `paint` draws the picture into a pixmap of the window's size and the screen's depth.
  ServerPaintedWindow(int x, int y, int width, int height, const std::function<void(Display*, Pixmap, GC)>& paint) {
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    Pixmap picture = XCreatePixmap(d, window_, width, height, DefaultDepth(d, screen));
    GC gc = XCreateGC(d, picture, 0, nullptr);
    paint(d, picture, gc);
    XFreeGC(d, gc);
    XSetWindowBackgroundPixmap(d, window_, picture);
    XFreePixmap(d, picture);
    XMapRaised(d, window_);
    XSync(d, False);
  }
  ServerPaintedWindow(const ServerPaintedWindow&) = delete;
  ServerPaintedWindow& operator=(const ServerPaintedWindow&) = delete;

 private:
  qx::platform::x11::XDisplay display_;
  unsigned long window_ = 0;
};

}  // namespace palvo::test
