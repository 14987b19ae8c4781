#pragma once
// Our windows under a compositing manager. Those that lie over or beside a recorded area (the
// capture frame, the control bar, the frozen screen of a selection) get no shadow of the
// manager's, which would darken what is recorded; a window that goes leaves nothing behind for
// the manager to fade out, and a screenshot can wait until the window is gone from the screen.

#include <optional>

#include "platform/x11/window_shape.h"

class QWidget;

// Marks the top-level window, and the frame a window manager puts round it, as one without a
// shadow, now and each time it is shown; in each new frame, the window's opacity is said again
// once the compositing manager follows the frame (xcompmgr then drops a shadow it kept).
void keep_without_shadow(QWidget* window);

// Hides the top-level window. Where a compositing manager runs and the window has an alpha
// channel, its pixels are made transparent first: what the manager shows of it as it goes (a
// fade, a late frame) is then nothing.
void hide_at_once(QWidget* window);

// Takes a shown top-level window off the screen for a screenshot: once built, the screen shows
// nothing of the window, nor of the frame a window manager put round it. Its place has been drawn
// anew by what lies beneath, which a window without a background (a video player's) does only with
// its next picture and a compositing manager only with its next frame; waited for at most about a
// second, in the toolkit's event loop. Without a compositing manager the window goes from the
// screen. Where one runs, the window stays mapped while this lives, to the compositing manager of
// no opacity, and is hidden at its end: a compositing manager that fades windows goes on drawing
// one that goes, and draws an opacity change as a fade too. A window with an alpha channel whose
// frame shows nothing but the window (see frame_adds_nothing in platform/x11/top_level_windows.h)
// is made transparent and left unpainted; a frame that may show something of its own (a title bar,
// a border) is shaped to nothing, and gets its shape and opacity back at the end. Under xcompmgr the
// screen round the window, where a shadow it kept lay, is drawn anew too. A compositing manager runs
// where one holds the screen's selection or the screen is composited (platform/x11/compositing.h).
class WindowOffScreen {
 public:
  explicit WindowOffScreen(QWidget* window);
  ~WindowOffScreen();
  WindowOffScreen(const WindowOffScreen&) = delete;
  WindowOffScreen& operator=(const WindowOffScreen&) = delete;

 private:
  QWidget* window_;
  bool cleared_ = false;                        // kept mapped, made transparent
  bool shaped_ = false;                         // kept mapped, its frame shaped to nothing
  unsigned long outer_ = 0;                     // the child of the root that holds the window
  std::optional<unsigned long> outer_opacity_;  // its opacity before
  qx::platform::x11::WindowShape outer_shape_;  // its shape before
};
