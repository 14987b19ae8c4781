#pragma once
// A window that draws its own title bar, as toolkits with client-side decorations make them: it asks
// the window manager for no frame and declares the see-through shadow margins it keeps inside
// itself. Set before the window is mapped.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace palvo::test {

inline void declare_own_title_bar(Display* d, Window w, long left, long right, long top, long bottom) {
  const long no_decorations[5] = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
  const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(no_decorations), 5);
  const long margins[4] = {left, right, top, bottom};
  XChangeProperty(d, w, XInternAtom(d, "_GTK_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(margins), 4);
}

}  // namespace palvo::test
