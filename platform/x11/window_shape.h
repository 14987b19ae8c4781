#pragma once
// A window of ours put on exact screen pixels, and the part of it that exists on the screen. The
// toolkit places a window only on the pixels its scale can reach and shapes it in its own units;
// the capture frame must lie on the pixels the user chose, at any scale.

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

}  // namespace qx::platform::x11
