#pragma once
// Tells when the place a window of ours left on the screen has been drawn anew by what lies
// beneath. The server paints a window's background at once, but a window without one (a video
// player's) keeps showing what lay over it until its program draws its next picture, and a
// compositing manager shows a change only with its next frame: a screenshot taken as soon as our
// window is gone can still hold it. The screen's drawing is followed through the X Damage
// extension on the root window, from the moment the window goes.

#include <chrono>

typedef struct _XDisplay Display;
struct _XRegion;

namespace qx::platform::x11 {

class PlaceRepaint {
 public:
  // Follows the drawing of the screen where the window stands now, with the window manager's frame
  // round it and `reach` pixels beyond (where a compositing manager's shadow of it lies), on
  // `display`, a connection that only this uses while it lives.
  PlaceRepaint(Display* display, unsigned long window, int reach = 0);
  ~PlaceRepaint();
  PlaceRepaint(const PlaceRepaint&) = delete;
  PlaceRepaint& operator=(const PlaceRepaint&) = delete;

  // The window is going: what is drawn counts from the moment it, or the window manager's frame
  // round it, leaves the screen. Called before the window is hidden.
  void count_from_unmap();
  // The window manager's frame round the window (or the window itself) is going from the screen
  // through a change of its shape: what is drawn counts from the moment its shape changes. Called
  // before the shape is changed, on this connection.
  void count_from_shape_change();
  // Has the compositing manager draw the whole place anew (redraw_root_part in
  // platform/x11/compositing.h), after what this connection asked for before.
  void redraw_all();
  // Makes every pixel of a window with an alpha channel fully transparent (`clear_to_transparent`)
  // and counts what is drawn from then on. False, and nothing counted, for a window without alpha.
  // `owner`: the connection that draws the window; what it sent before is drawn first.
  bool clear_and_count(Display* owner);

  // Whether the whole place has been drawn since the window went and the drawing has settled: no
  // news for a short while, or a few frames' time for a place that keeps moving. Reads what the
  // server reported and does not wait.
  bool repainted();

 private:
  using Clock = std::chrono::steady_clock;

  void add_place(int reach);
  void start_counting();
  void read_events();
  void add_drawn(int x, int y, int width, int height);

  Display* display_;
  unsigned long window_;
  unsigned long outer_window_ = 0;   // the window, or the frame round it: what leaves the screen
  _XRegion* place_ = nullptr;        // the part of the screen the window covers
  unsigned long damage_ = 0;         // the screen's drawing; none without the extension
  unsigned long window_damage_ = 0;  // the window's own
  int damage_event_base_ = 0;
  bool watching_unmap_ = false;
  bool watching_shape_ = false;
  int shape_event_base_ = 0;
  _XRegion* drawn_ = nullptr;  // what was drawn there since the window went
  bool counting_ = false;
  Clock::time_point counting_since_;
  bool covered_ = false;
  Clock::time_point covered_at_;
  Clock::time_point last_drawn_;
};

}  // namespace qx::platform::x11
