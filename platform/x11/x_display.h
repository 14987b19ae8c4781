#pragma once
// One X connection for one thread: Xlib connections are not shared between threads here. The
// first connection installs an error handler that writes a trace line instead of ending the
// process.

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

// Number of X errors the handler has seen in this process (tests).
unsigned long x_error_count();

}  // namespace qx::platform::x11
