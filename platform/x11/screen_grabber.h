#pragma once
// Copies rectangles of the X screen in the server's own pixel layout, through a shared-memory
// image when the server offers MIT-SHM and with a plain image request otherwise. Each grabber
// holds its own connection, so it belongs to the one thread that uses it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/x11/pixel_layout.h"
#include "platform/x11/x_display.h"

typedef struct _XImage XImage;

namespace qx::platform::x11 {

// A grabbed picture: `height` rows of `width` pixels in the grabber's layout, `stride` bytes
// apart. Writable, and valid until the grabber's next grab.
struct ScreenImage {
  uint8_t* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

class ScreenGrabber {
 public:
  enum State {
    kReady = 0,
    kNoDisplay = -1,          // no connection to the X server
    kUnsupportedScreen = -2,  // the root window is not true colour of 16, 24 or 32 bits a pixel
  };

  // The display named by $DISPLAY when the name is null.
  explicit ScreenGrabber(const char* display_name = nullptr);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  State status() const { return status_; }
  const PixelLayout& layout() const { return layout_; }
  // The root window's size as last seen; a grab notices when the screen was resized.
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  // Whether the last grab went through shared memory.
  bool using_shared_memory() const;

  // Grabs the screen rectangle (x, y, width, height) into `out`. A rectangle wholly on the screen
  // is handed out where the server put it, without a copy; what lies outside the root window is
  // black (all bits 0). False when the grabber is not ready, the size is not positive or the
  // server refused the copy; `out` is then all black.
  bool grab(int x, int y, int width, int height, ScreenImage& out);

 private:
  struct SharedImage;
  struct Area {
    int x, y, width, height;
  };
  void note_resizes();
  void read_screen_size();
  bool read(const Area& area, ScreenImage& view);
  bool read_shared(const Area& area, ScreenImage& view);
  bool read_plain(const Area& area, ScreenImage& view);
  ScreenImage black_image(int width, int height);

  XDisplay display_;
  State status_ = kNoDisplay;
  PixelLayout layout_;
  unsigned long root_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  bool shm_offered_ = false;
  int shm_failures_ = 0;  // shared-memory reads that failed in a row
  std::unique_ptr<SharedImage> shared_;
  struct PlainImageFree {
    void operator()(XImage* image) const;
  };
  std::unique_ptr<XImage, PlainImageFree> plain_;
  std::vector<uint8_t> staging_;  // a rectangle partly off the screen, black around what is on it
};

}  // namespace qx::platform::x11
