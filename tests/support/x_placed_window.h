#pragma once
// Asks a window manager to put a test's window where the test placed it, as a user's own choice of
// place and size (which a window manager keeps), not a program's guess (which it may override).

#include <QRect>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace palvo::test {

inline void keep_user_place(Display* d, Window window, const QRect& area) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = area.x();
  hints.y = area.y();
  hints.width = area.width();
  hints.height = area.height();
  XSetWMNormalHints(d, window, &hints);
}

}  // namespace palvo::test
