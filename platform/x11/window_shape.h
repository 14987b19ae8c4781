#pragma once
// A window of ours put on exact screen pixels, and the part of it that exists on the screen. The
// toolkit places a window only on the pixels its scale can reach and shapes it in its own units;
// the capture frame must lie on the pixels the user chose, at any scale. Also the shape of another
// program's window (a window manager's frame), taken and put back as it was.

#include <optional>
#include <vector>

#include "platform/x11/screen_layout.h"

namespace qx::platform::x11 {

// Puts the window at that place and size in root pixels (a window nobody manages goes exactly
// there).
void place_window(Display* display, unsigned long window, const ScreenArea& place);

// Where the window's top-left lies in root pixels, inside a window manager's frame too; false
// when the server cannot tell.
bool window_position(Display* display, unsigned long window, int& x, int& y);

// Moves the window's top-left to that root pixel, its size unchanged.
void move_window(Display* display, unsigned long window, int x, int y);

// Leaves only a ring `ring` pixels wide inside the window's edge: what lies inside the ring is
// no part of the window, neither on the screen nor for the pointer.
void shape_to_ring(Display* display, unsigned long window, int width, int height, int ring);

// The whole window again.
void clear_shape(Display* display, unsigned long window);

// The part of the window that exists on the screen (its bounding shape), as rectangles from the
// window's inside corner; none for a window without a shape of its own (the whole window, with its
// border). None too when the server cannot tell.
using WindowShape = std::optional<std::vector<ScreenArea>>;
WindowShape bounding_shape(Display* display, unsigned long window);

// Gives the window that shape: none takes its shape away, no rectangles leave nothing of it on
// the screen.
void set_bounding_shape(Display* display, unsigned long window, const WindowShape& shape);

}  // namespace qx::platform::x11
