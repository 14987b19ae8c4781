#pragma once
// One round trip to the window manager on the display of `d`: a question it answers once it has
// read it, so that it has read every event the server queued for it before, among them what other
// programs asked of it until then. The question is the frame a window it does not manage would get
// (`_NET_REQUEST_FRAME_EXTENTS`), which it answers by setting `_NET_FRAME_EXTENTS` on that window;
// it changes nothing on the screen.

#include <X11/Xlib.h>

namespace palvo::test {

class WindowManagerRoundTrip {
 public:
  // Puts the question at once.
  explicit WindowManagerRoundTrip(Display* d)
      : d_(d),
        answer_(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
        window_(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)) {
    XSelectInput(d_, window_, PropertyChangeMask);
    XEvent question{};
    question.xclient.type = ClientMessage;
    question.xclient.window = window_;
    question.xclient.message_type = XInternAtom(d_, "_NET_REQUEST_FRAME_EXTENTS", False);
    question.xclient.format = 32;
    XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &question);
    XFlush(d_);
  }
  ~WindowManagerRoundTrip() {
    XDestroyWindow(d_, window_);
    XFlush(d_);
  }
  WindowManagerRoundTrip(const WindowManagerRoundTrip&) = delete;
  WindowManagerRoundTrip& operator=(const WindowManagerRoundTrip&) = delete;

  // Whether the answer has arrived; does not wait.
  bool answered() {
    XEvent event;
    while (!answered_ && XCheckTypedWindowEvent(d_, window_, PropertyNotify, &event))
      answered_ = event.xproperty.atom == answer_;
    return answered_;
  }

 private:
  Display* d_;
  Atom answer_;
  Window window_;
  bool answered_ = false;
};

}  // namespace palvo::test
