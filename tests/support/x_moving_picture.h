#pragma once
// A window that shows a moving picture as a video player does: it draws each picture when its
// time comes and nothing in between. It has no background of its own and ignores exposures, so a
// part of it uncovered by a window going away shows what lay there until the next picture. Each
// picture is one colour of a small set; on the display named by $DISPLAY, with a screen 24 bits
// deep.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QColor>
#include <QRect>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/x_placed_window.h"

namespace palvo::test {

class MovingPicture {
 public:
  // Colours far from grey, white and the recorder's blue.
  static constexpr unsigned long kColours[] = {0xC02020, 0x20A020, 0xC0A000, 0xA020A0};

  // `interval`: the time between two pictures.
  MovingPicture(const QRect& area, std::chrono::milliseconds interval) : size_(area.size()), interval_(interval) {
    display_ = XOpenDisplay(nullptr);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x(), area.y(), area.width(), area.height(), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap, &attributes);
    keep_user_place(display_, window_, area);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XMapRaised(display_, window_);
    XSync(display_, False);
    player_ = std::thread([this] { play(); });
  }
  ~MovingPicture() {
    playing_ = false;
    player_.join();
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  MovingPicture(const MovingPicture&) = delete;
  MovingPicture& operator=(const MovingPicture&) = delete;

  unsigned long window() const { return window_; }
  // Whether it has shown its first pictures.
  bool playing() const { return shown_ >= 2; }

  // Whether the screen's `pixel` shows one of the picture's colours where `shown` shows one, as a
  // desktop shows them: a compositing manager may draw the picture half see-through (jwm's, for a
  // window the user is not working with), which keeps of each colour the same share. The screen
  // can show two pictures at once for a moment: a compositing manager draws anew a place a window
  // left with the picture's newest colour, the rest once it hears the picture changed.
  static bool same_picture_colours(const QColor& shown, const QColor& pixel) {
    if (pixel.rgb() == shown.rgb()) return true;
    const int moved[3] = {pixel.red() - shown.red(), pixel.green() - shown.green(), pixel.blue() - shown.blue()};
    for (unsigned long from : kColours)
      for (unsigned long to : kColours) {
        if (from == to) continue;
        const int apart[3] = {channel(to, 16) - channel(from, 16), channel(to, 8) - channel(from, 8),
                              channel(to, 0) - channel(from, 0)};
        int widest = 0;
        for (int c = 1; c < 3; ++c)
          if (std::abs(apart[c]) > std::abs(apart[widest])) widest = c;
        const double share = static_cast<double>(moved[widest]) / apart[widest];
        // Rounding in the blend of each colour: a level or two per channel.
        bool fits = share >= 0.3 && share <= 1.02;
        for (int c = 0; c < 3 && fits; ++c) fits = std::abs(moved[c] - share * apart[c]) <= 4;
        if (fits) return true;
      }
    return false;
  }

 private:
  void play() {
    for (unsigned int n = 0; playing_; ++n) {
      XSetForeground(display_, gc_, kColours[n % (sizeof kColours / sizeof kColours[0])]);
      XFillRectangle(display_, window_, gc_, 0, 0, static_cast<unsigned>(size_.width()),
                     static_cast<unsigned>(size_.height()));
      XSync(display_, False);
      ++shown_;
      // Exposures and the rest are read and left unanswered.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
      }
      std::this_thread::sleep_for(interval_);
    }
  }

  static int channel(unsigned long colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  QSize size_;
  std::chrono::milliseconds interval_;
  std::atomic<bool> playing_{true};
  std::atomic<int> shown_{0};
  std::thread player_;
};

}  // namespace palvo::test
