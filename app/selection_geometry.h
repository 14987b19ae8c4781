#pragma once
// The rules of choosing an area before a recording, apart from the widgets: which listed window
// lies under the pointer, the rectangle a drag spans, and where the control bar stands beside
// the capture frame. Coordinates are the X screen's own pixels (its top-left is 0, 0).

#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

// Edges as the window list gives them: right and bottom lie just outside the window.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const ScreenRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};

// One visible top-level window that the pointer can pick.
struct WindowEntry {
  std::string name;          // always empty
  unsigned long window = 0;  // the X window; 0 for the whole screen
  ScreenRect rect;
};

// A rectangle in root coordinates moved onto `screen` (its rectangle in root coordinates) and cut
// to it: left and top not below 0, right and bottom not beyond the screen's width and height. A
// window wholly off the screen becomes empty.
ScreenRect clamp_to_screen(const ScreenRect& root_rect, const QRect& screen);

// The first entry, topmost first, whose rectangle holds the point (left and top inclusive,
// right and bottom exclusive); null when none does.
const WindowEntry* hovered_window(const std::vector<WindowEntry>& windows, QPoint point);

// The rectangle between the points of a press and a release, in whichever direction the drag went.
QRect drag_rectangle(QPoint press, QPoint release);

// Where the control bar goes for a frame at `frame_pos`: centred under the frame; above it when
// there is no room below; inside its top when the frame fills the screen's height. Always on the
// screen: a frame narrower than the bar at a side edge moves the bar in from that edge.
QPoint control_bar_position(QPoint frame_pos, QSize frame, QSize bar, QSize screen);

// The same on a screen shown by several monitors: the bar keeps to the monitor that shows the
// most of the frame (the first of equals, the primary first), placed by the rules above for the
// part of the frame that monitor shows, so it never straddles two monitors nor lies where none
// shows it. At least one monitor.
QPoint control_bar_position(const QRect& frame, QSize bar, const std::vector<QRect>& monitors);

// The monitor that shows the point; the first one when none does. An empty rectangle without
// monitors.
QRect monitor_at(const std::vector<QRect>& monitors, QPoint point);
