#include "platform/x11/screen_grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstring>

namespace qx::platform::x11 {

struct ScreenGrabber::SharedImage {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;

  ~SharedImage() {
    if (attached) {
      XShmDetach(display, &segment);
      XSync(display, False);
    }
    if (image != nullptr) {
      image->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(image);
    }
    if (segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
  }

  // A segment the server can write a width x height image into; null when any step fails.
  static std::unique_ptr<SharedImage> create(Display* display, int width, int height) {
    auto shared = std::make_unique<SharedImage>();
    shared->display = display;
    const int screen = DefaultScreen(display);
    shared->image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &shared->segment, width, height);
    if (shared->image == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(shared->image->bytes_per_line) * static_cast<size_t>(height);
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->segment.shmid < 0) return nullptr;
    shared->segment.shmaddr = static_cast<char*>(shmat(shared->segment.shmid, nullptr, 0));
    // Marked for removal at once: the kernel frees it when the last user detaches or dies.
    const bool mapped = shared->segment.shmaddr != reinterpret_cast<char*>(-1);
    if (!mapped) {
      shmctl(shared->segment.shmid, IPC_RMID, nullptr);
      return nullptr;
    }
    shared->image->data = shared->segment.shmaddr;
    shared->segment.readOnly = False;
    const unsigned long errors_before = x_error_count();
    shared->attached = XShmAttach(display, &shared->segment) != 0;
    XSync(display, False);
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    // A server on another machine cannot reach our memory and answers with an error.
    if (!shared->attached || x_error_count() != errors_before) {
      shared->attached = false;
      return nullptr;
    }
    return shared;
  }
};

namespace {

bool is_bgra_screen(Display* display) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (visual == nullptr || visual->c_class != TrueColor || visual->red_mask != 0xff0000 ||
      visual->green_mask != 0xff00 || visual->blue_mask != 0xff || ImageByteOrder(display) != LSBFirst)
    return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool four_bytes = false;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) four_bytes = formats[i].bits_per_pixel == 32;
  if (formats != nullptr) XFree(formats);
  return four_bytes;
}

void copy_rows(const XImage* image, int width, int height, uint8_t* out, int out_stride) {
  for (int row = 0; row < height; ++row)
    std::memcpy(out + static_cast<size_t>(row) * out_stride,
                image->data + static_cast<size_t>(row) * image->bytes_per_line, static_cast<size_t>(width) * 4);
}

}  // namespace

ScreenGrabber::ScreenGrabber(const char* display_name) : display_(display_name) {
  if (!display_) return;
  Display* display = display_.get();
  const int screen = DefaultScreen(display);
  root_ = RootWindow(display, screen);
  screen_width_ = DisplayWidth(display, screen);
  screen_height_ = DisplayHeight(display, screen);
  if (!is_bgra_screen(display)) {
    status_ = kUnsupportedScreen;
    return;
  }
  shm_offered_ = XShmQueryExtension(display) != 0;
  status_ = kReady;
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::using_shared_memory() const { return shared_ != nullptr; }

bool ScreenGrabber::grab(int x, int y, int width, int height, uint8_t* out) {
  if (status_ != kReady || width <= 0 || height <= 0 || out == nullptr) return false;
  const int stride = width * 4;
  std::memset(out, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, screen_width_);
  const int bottom = std::min(y + height, screen_height_);
  if (right <= left || bottom <= top) return true;  // wholly off the screen: all black
  uint8_t* corner = out + static_cast<size_t>(top - y) * stride + static_cast<size_t>(left - x) * 4;
  return read_clipped(left, top, right - left, bottom - top, corner, stride);
}

bool ScreenGrabber::read_clipped(int x, int y, int width, int height, uint8_t* out, int out_stride) {
  if (shm_offered_) {
    if (read_shared(x, y, width, height, out, out_stride)) return true;
    // Not again for this connection: the plain request always works where the server does.
    shm_offered_ = false;
    shared_.reset();
  }
  return read_plain(x, y, width, height, out, out_stride);
}

bool ScreenGrabber::read_shared(int x, int y, int width, int height, uint8_t* out, int out_stride) {
  Display* display = display_.get();
  if (!shared_ || shared_->image->width != width || shared_->image->height != height) {
    shared_.reset();
    shared_ = SharedImage::create(display, width, height);
    if (!shared_) return false;
  }
  if (!XShmGetImage(display, root_, shared_->image, x, y, AllPlanes)) return false;
  copy_rows(shared_->image, width, height, out, out_stride);
  return true;
}

bool ScreenGrabber::read_plain(int x, int y, int width, int height, uint8_t* out, int out_stride) {
  XImage* image = XGetImage(display_.get(), root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  copy_rows(image, width, height, out, out_stride);
  XDestroyImage(image);
  return true;
}

}  // namespace qx::platform::x11
