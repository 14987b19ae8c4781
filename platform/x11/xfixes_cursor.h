#pragma once
// Reads the mouse cursor's picture and position through XFixes into a CursorIconInfo: a 32-bit
// colour bitmap (alpha as the server gives it) and a one-bit mask (1 = transparent).

#include "platform/x11/cursor_bitmap.h"
#include "platform/x11/x_display.h"

namespace qx::platform::x11 {

class XfixesCursorReader {
 public:
  // Opens its own connection; use it from one thread.
  explicit XfixesCursorReader(const char* display_name = nullptr);
  // The server has a display and the XFixes extension.
  bool available() const { return available_; }
  // false when the cursor cannot be read; `info.showing` is then false too.
  bool read(CursorIconInfo& info);

 private:
  XDisplay display_;
  bool available_ = false;
};

}  // namespace qx::platform::x11
