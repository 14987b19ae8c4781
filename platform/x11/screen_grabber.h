#pragma once
// Copies rectangles of the X screen into 32-bit BGRA rows, through a shared-memory image when
// the server offers MIT-SHM and with a plain image request otherwise. Each grabber holds its own
// connection, so it belongs to the one thread that uses it.

#include <cstdint>
#include <memory>

#include "platform/x11/x_display.h"

namespace qx::platform::x11 {

class ScreenGrabber {
 public:
  enum State {
    kReady = 0,
    kNoDisplay = -1,          // no connection to the X server
    kUnsupportedScreen = -2,  // the root window is not 32-bit-per-pixel true colour (8-bit BGR)
  };

  // The display named by $DISPLAY when the name is null.
  explicit ScreenGrabber(const char* display_name = nullptr);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  State status() const { return status_; }
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  // Whether grabs go through shared memory (after the first grab of a size).
  bool using_shared_memory() const;

  // Copies the screen rectangle (x, y, width, height) into `out`, `width` * 4 bytes per row, blue
  // green red and a fourth byte. What lies outside the root window is black. False when the
  // grabber is not ready, the size is not positive or the server refused the copy (`out` is
  // then black where nothing could be read).
  bool grab(int x, int y, int width, int height, uint8_t* out);

 private:
  struct SharedImage;
  bool read_clipped(int x, int y, int width, int height, uint8_t* out, int out_stride);
  bool read_shared(int x, int y, int width, int height, uint8_t* out, int out_stride);
  bool read_plain(int x, int y, int width, int height, uint8_t* out, int out_stride);

  XDisplay display_;
  State status_ = kNoDisplay;
  unsigned long root_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  bool shm_offered_ = false;
  std::unique_ptr<SharedImage> shared_;
};

}  // namespace qx::platform::x11
