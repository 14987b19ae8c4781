#pragma once
// The visible top-level windows of the screen, topmost first, with their rectangles in root
// coordinates. With a window manager these are its client windows (`_NET_CLIENT_LIST_STACKING`)
// grown by their frames; without one, the root's mapped children that are not override-redirect.
// A window that draws its own title bar counts without the shadow margins it declares
// (`_GTK_FRAME_EXTENTS`): they are see-through.

#include <vector>

#include "platform/x11/x_display.h"

namespace qx::platform::x11 {

struct TopLevelWindow {
  unsigned long window = 0;
  int left = 0;
  int top = 0;
  int right = 0;  // just outside the window
  int bottom = 0;
};

// `own`: windows of this process, left out so that none of ours can be picked.
std::vector<TopLevelWindow> list_top_level_windows(Display* display, const std::vector<unsigned long>& own);

// The child of the root that holds the window: the window itself, or the frame a window manager
// put around it (the window itself when the server cannot tell).
unsigned long root_child_of(Display* display, unsigned long window);

// Whether the child of the root that holds the window shows nothing but the window: it is the
// window itself, or a frame of the window's depth right round it that takes exactly the window's
// place on the screen (no title bar or border of a window manager's). A window held deeper (in
// icewm's two frames) does not count: picom was seen to draw such a window, made transparent, as a
// black box now and then. False when the server cannot tell.
bool frame_adds_nothing(Display* display, unsigned long window);

// Whether the window is mapped. A window manager puts a window into its frame before it maps it.
bool is_mapped(Display* display, unsigned long window);

// Has the server tell `display` how the window manager's frame `frame` is moved, restacked and
// ended (its structure events); nothing when the frame is gone already. For another program's
// window only: on a window of the connection's own it would replace the events it chose there.
void follow_frame(Display* display, unsigned long frame);

}  // namespace qx::platform::x11
