#pragma once
// Resizes the screen of the X server named by $DISPLAY through RandR, as a user's display
// settings do. Modes it adds belong to its connection, so the screen keeps the new size only
// while the resizer lives; the server goes back to its own size afterwards.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace palvo::test {

class ScreenResizer {
 public:
  // The display named by $DISPLAY when the name is null.
  explicit ScreenResizer(const char* display_name = nullptr) : display_(XOpenDisplay(display_name)) {
    if (display_ == nullptr) throw std::runtime_error("no X display to resize");
  }
  ~ScreenResizer() { XCloseDisplay(display_); }
  ScreenResizer(const ScreenResizer&) = delete;
  ScreenResizer& operator=(const ScreenResizer&) = delete;

  // The first output shows a mode of width x height (made when the server has none) and the
  // screen takes that size. Returns when the server has done it.
  void resize(int width, int height) {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    if (resources == nullptr || resources->noutput < 1 || resources->ncrtc < 1)
      throw std::runtime_error("the X server has no RandR output");
    RROutput output = resources->outputs[0];
    RRMode mode = 0;
    for (int i = 0; i < resources->nmode; ++i)
      if (static_cast<int>(resources->modes[i].width) == width && static_cast<int>(resources->modes[i].height) == height)
        mode = resources->modes[i].id;
    if (mode == 0) {
      std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
      XRRModeInfo info;
      std::memset(&info, 0, sizeof info);
      info.width = static_cast<unsigned>(width);
      info.height = static_cast<unsigned>(height);
      info.hTotal = static_cast<unsigned>(width);
      info.vTotal = static_cast<unsigned>(height);
      info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
      info.name = name.data();
      info.nameLength = static_cast<unsigned>(name.size());
      mode = XRRCreateMode(display_, root, &info);
      XRRAddOutputMode(display_, output, mode);
      XRRFreeScreenResources(resources);
      resources = XRRGetScreenResources(display_, root);
    }
    // The output must fit into the screen at every step: the screen grows first, shrinks last.
    XWindowAttributes before{};
    XGetWindowAttributes(display_, root, &before);
    const int wide = std::max(width, before.width);
    const int tall = std::max(height, before.height);
    if (wide != before.width || tall != before.height)
      XRRSetScreenSize(display_, root, wide, tall, wide * 254 / 960, tall * 254 / 960);
    const Status set = XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                        &output, 1);
    XRRFreeScreenResources(resources);
    if (set != RRSetConfigSuccess) throw std::runtime_error("RandR refused the mode");
    XRRSetScreenSize(display_, root, width, height, width * 254 / 960, height * 254 / 960);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    if (attributes.width != width || attributes.height != height) throw std::runtime_error("the screen kept its size");
  }

 private:
  Display* display_;
};

}  // namespace palvo::test
