#pragma once
// The X screen as a whole, in its own pixels: the root window's rectangle, the monitors that show
// its parts (RandR monitors, which also name the parts a user declared on one output), and where
// the pointer is.

#include <vector>

#include "platform/x11/x_display.h"

namespace qx::platform::x11 {

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenArea& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// The root window: its top-left is (0, 0). Empty without a display.
ScreenArea root_area(Display* display);

// The active monitors, the primary first; the root alone where the server names none. A monitor
// that holds a smaller one (an output's own, once a user declared parts of it) is left out.
std::vector<ScreenArea> monitor_areas(Display* display);

// The pointer's position on the root window; false when it is on another X screen or there is no
// display.
bool pointer_position(Display* display, int& x, int& y);

}  // namespace qx::platform::x11
