#pragma once
// One X connection for one thread: Xlib connections are not shared between threads here. An X
// error on it writes a trace line instead of ending the process, unless a trap expects it
// (platform/x11/x_error_trap.h).

// Xlib's own declaration, so that users of this header do not get Xlib's macros.
typedef struct _XDisplay Display;

namespace qx::platform::x11 {

class XDisplay {
 public:
  // The display named by $DISPLAY when the name is null.
  explicit XDisplay(const char* name = nullptr);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  Display* get() const { return display_; }
  explicit operator bool() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
};

}  // namespace qx::platform::x11
