#pragma once
// A window of ours put on exact screen pixels, and the part of it that exists on the screen. The
// toolkit places a window only on the pixels its scale can reach and shapes it in its own units;
// the capture frame must lie on the pixels the user chose, at any scale.

#include "platform/x11/screen_layout.h"

namespace qx::platform::x11 {

// Puts the window at that place and size in root pixels (a window nobody manages goes exactly
// there).
void place_window(Display* display, unsigned long window, const ScreenArea& place);

// Leaves only a ring `ring` pixels wide inside the window's edge: what lies inside the ring is
// no part of the window, neither on the screen nor for the pointer.
void shape_to_ring(Display* display, unsigned long window, int width, int height, int ring);

// The whole window again.
void clear_shape(Display* display, unsigned long window);

}  // namespace qx::platform::x11
