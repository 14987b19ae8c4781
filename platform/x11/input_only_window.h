#pragma once
// An invisible window that takes the pointer over a rectangle of the screen for a window of
// ours, while whatever lies below it stays on the screen as it is, moving pictures included.
// Without a compositing manager a window cannot be see-through, and a window's part that takes
// the pointer is always part of what it shows; an input-only window shows nothing.
//
// It lives on the toolkit's own X connection, whose event loop receives its pointer events
// (presses, releases, moves): the owner picks them out by `id()`. While a button is held on it,
// every move comes to it, wherever the pointer goes. It has no cursor of its own: the owner gives
// it one by its id, or it shows the root's.

typedef struct _XDisplay Display;

namespace qx::platform::x11 {

class InputOnlyWindow {
 public:
  // Unmapped, nowhere; on the display given, which outlives it.
  explicit InputOnlyWindow(Display* display);
  ~InputOnlyWindow();
  InputOnlyWindow(const InputOnlyWindow&) = delete;
  InputOnlyWindow& operator=(const InputOnlyWindow&) = delete;

  unsigned long id() const { return window_; }
  void place(int x, int y, int width, int height);
  // Mapped, right above `sibling`, so that windows stacked above it stay above this one. Stacked
  // against a child of the root only, as this window is: a window manager's frame rather than the
  // window inside it (root_child_of, platform/x11/top_level_windows.h).
  void show_above(unsigned long sibling);
  void hide();
  bool shown() const { return shown_; }

 private:
  Display* display_ = nullptr;
  unsigned long window_ = 0;
  bool shown_ = false;
};

}  // namespace qx::platform::x11
