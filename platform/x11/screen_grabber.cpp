#include "platform/x11/screen_grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/x_error_trap.h"

namespace qx::platform::x11 {

namespace {

// After this many failed shared-memory reads in a row the connection uses plain requests only.
constexpr int kShmFailuresToGiveUp = 3;

}  // namespace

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
    // Every page is put in place now: the first picture read from the segment would otherwise
    // fault them in one at a time and come late.
    std::memset(shared->segment.shmaddr, 0, bytes);
    shared->segment.readOnly = False;
    XErrorTrap refusal(display);
    shared->attached = XShmAttach(display, &shared->segment) != 0;
    const bool refused = refusal.caught();
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    // A server on another machine cannot reach our memory and answers with an error.
    if (!shared->attached || refused) {
      shared->attached = false;
      return nullptr;
    }
    return shared;
  }
};

void ScreenGrabber::PlainImageFree::operator()(XImage* image) const { XDestroyImage(image); }

namespace {

// True colour of 16, 24 or 32 bits a pixel: every pixel holds its colours itself.
bool read_layout(Display* display, PixelLayout& layout) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (visual == nullptr || visual->c_class != TrueColor) return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats != nullptr) XFree(formats);
  if (bits != 16 && bits != 24 && bits != 32) return false;
  layout.bits_per_pixel = bits;
  layout.red_mask = visual->red_mask;
  layout.green_mask = visual->green_mask;
  layout.blue_mask = visual->blue_mask;
  layout.msb_first = ImageByteOrder(display) == MSBFirst;
  return true;
}

ScreenImage view_of(XImage* image) {
  return ScreenImage{reinterpret_cast<uint8_t*>(image->data), image->bytes_per_line, image->width, image->height};
}

}  // namespace

ScreenGrabber::ScreenGrabber(const char* display_name) : display_(display_name) {
  if (!display_) return;
  Display* display = display_.get();
  const int screen = DefaultScreen(display);
  root_ = RootWindow(display, screen);
  screen_width_ = DisplayWidth(display, screen);
  screen_height_ = DisplayHeight(display, screen);
  if (!read_layout(display, layout_)) {
    status_ = kUnsupportedScreen;
    return;
  }
  // The root window's size changes arrive as events, so a grab needs no request to notice them.
  XSelectInput(display, root_, StructureNotifyMask);
  shm_offered_ = XShmQueryExtension(display) != 0;
  status_ = kReady;
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::using_shared_memory() const { return shared_ != nullptr && !plain_; }

void ScreenGrabber::note_resizes() {
  XEvent event;
  while (XCheckTypedWindowEvent(display_.get(), root_, ConfigureNotify, &event)) {
    screen_width_ = event.xconfigure.width;
    screen_height_ = event.xconfigure.height;
  }
}

void ScreenGrabber::read_screen_size() {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display_.get(), root_, &root, &x, &y, &width, &height, &border, &depth)) {
    screen_width_ = static_cast<int>(width);
    screen_height_ = static_cast<int>(height);
  }
}

ScreenImage ScreenGrabber::black_image(int width, int height) {
  const int stride = width * (layout_.bits_per_pixel / 8);
  staging_.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  return ScreenImage{staging_.data(), stride, width, height};
}

bool ScreenGrabber::grab(int x, int y, int width, int height, ScreenImage& out) {
  out = ScreenImage{};
  if (status_ != kReady || width <= 0 || height <= 0) return false;
  plain_.reset();
  note_resizes();
  const int bytes_per_pixel = layout_.bits_per_pixel / 8;
  // A failed read is tried once more after asking the server for the screen's size: a resize
  // whose event has not arrived yet makes the rectangle reach beyond the root window.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) read_screen_size();
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, screen_width_);
    const int bottom = std::min(y + height, screen_height_);
    if (left == x && top == y && right == x + width && bottom == y + height) {
      if (read(Area{x, y, width, height}, out)) return true;
      continue;
    }
    if (right <= left || bottom <= top) {  // wholly off the screen: all black
      out = black_image(width, height);
      return true;
    }
    ScreenImage part;
    if (!read(Area{left, top, right - left, bottom - top}, part)) continue;
    out = black_image(width, height);
    uint8_t* corner = out.data + static_cast<size_t>(top - y) * out.stride + static_cast<size_t>(left - x) * bytes_per_pixel;
    for (int row = 0; row < part.height; ++row)
      std::memcpy(corner + static_cast<size_t>(row) * out.stride, part.data + static_cast<size_t>(row) * part.stride,
                  static_cast<size_t>(part.width) * bytes_per_pixel);
    return true;
  }
  out = black_image(width, height);
  return false;
}

bool ScreenGrabber::read(const Area& area, ScreenImage& view) {
  if (shm_offered_) {
    if (read_shared(area, view)) {
      shm_failures_ = 0;
      return true;
    }
    // A failing image is never kept: the next read makes a new one, of the size it needs then.
    shared_.reset();
    if (++shm_failures_ >= kShmFailuresToGiveUp) shm_offered_ = false;
  }
  return read_plain(area, view);
}

bool ScreenGrabber::read_shared(const Area& area, ScreenImage& view) {
  Display* display = display_.get();
  if (!shared_ || shared_->image->width != area.width || shared_->image->height != area.height) {
    shared_.reset();
    shared_ = SharedImage::create(display, area.width, area.height);
    if (!shared_) {
      // The server cannot reach our memory (another machine): plain requests from now on.
      shm_offered_ = false;
      return false;
    }
  }
  if (!XShmGetImage(display, root_, shared_->image, area.x, area.y, AllPlanes)) return false;
  view = view_of(shared_->image);
  return true;
}

bool ScreenGrabber::read_plain(const Area& area, ScreenImage& view) {
  plain_.reset(XGetImage(display_.get(), root_, area.x, area.y, static_cast<unsigned>(area.width),
                         static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
  if (!plain_) return false;
  view = view_of(plain_.get());
  return true;
}

}  // namespace qx::platform::x11
