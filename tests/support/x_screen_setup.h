#pragma once
// How a test sets up its X server as a user's desktop is set up: X resources (as `xrdb` loads
// them) and monitors declared on the screen (as `xrandr --setmonitor` declares them).

#include <string>

namespace palvo::test {

// Replaces the resources of the X server `display` ("Xft.dpi:\t192\n" ...), which programs read
// when they connect; nothing for an empty text. False when the server cannot be reached.
bool load_x_resources(const std::string& display, const std::string& resources);

// A monitor showing the rectangle (x, y, width, height) of the screen of the X server named by
// $DISPLAY, at 96 DPI; the server keeps it after this returns. False when the server refused it.
bool declare_monitor(const std::string& name, int x, int y, int width, int height, bool primary);

}  // namespace palvo::test
