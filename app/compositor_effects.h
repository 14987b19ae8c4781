#pragma once
// Our windows under a compositing manager. Those that lie over or beside a recorded area (the
// capture frame, the control bar, the frozen screen of a selection) get no shadow of the
// manager's, which would darken what is recorded; a window that goes leaves nothing behind for
// the manager to fade out, and a screenshot can wait until the window is gone from the screen.

class QWidget;

// Marks the top-level window as one without a shadow, now and each time it is shown.
void keep_without_shadow(QWidget* window);

// Hides the top-level window. Where a compositing manager runs and the window has an alpha
// channel, its pixels are made transparent first: what the manager shows of it as it goes (a
// fade, a late frame) is then nothing.
void hide_at_once(QWidget* window);

// Hides the top-level window as hide_at_once does and returns once the screen no longer shows
// it: the X server has unmapped it and, where a compositing manager runs, the manager has painted
// the place where it stood anew (each at most about a second).
void hide_from_screen(QWidget* window);
