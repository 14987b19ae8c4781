#pragma once
// What a compositing manager does with our windows. Only where one runs does a see-through window
// show what lies below it; without one its transparent pixels reach the screen as they are
// (black). Where one runs, it may add to a window what the window never drew: a shadow under it,
// a fade as it goes; the marks and the clearing below keep such additions out of a recording and
// out of a screenshot.

#include <optional>

typedef struct _XDisplay Display;

namespace qx::platform::x11 {

// A compositing manager of the display's default screen holds the selection "_NET_WM_CM_S<n>".
bool compositing_manager_running(Display* display);

// Whether the window manager composites the screen itself (metacity, mutter, KWin, xfwm4 with its
// compositor): one client holds the screen's window manager selection ("WM_S<n>") and its
// compositing one. It draws the frames it made as it knows them, whatever their shape or opacity.
bool window_manager_composites(Display* display);

// Whether a compositing manager draws the screen's windows: the windows on the screen are
// redirected off it (Composite), also where the manager no longer holds the selection (xcompmgr,
// once metacity with its own compositing off took the selection from it and let it go). Read off a
// shown child of the root of the root's own depth: the server redirects a window of another depth
// (one with alpha) by itself. False when no such window is shown.
bool screen_composited(Display* display);

// Marks the window as one that gets no shadow ("_COMPTON_SHADOW" 0, as compositing managers of
// that line read it). Kept by the window until it is destroyed.
void mark_without_shadow(Display* display, unsigned long window);

// The window's opacity as compositing managers read it ("_NET_WM_WINDOW_OPACITY": 0 shows nothing
// of the window, 0xFFFFFFFF all of it); none when the window holds none.
std::optional<unsigned long> window_opacity(Display* display, unsigned long window);

// Sets the window's opacity, or takes it away for none.
void set_window_opacity(Display* display, unsigned long window, std::optional<unsigned long> opacity);

// xcompmgr (1.1.8, with its own shadows and no fades) gives a window with alpha no shadow, yet it
// can keep one under such a window or a window manager's frame: it works the shadow out when it
// sees the window sized before the window's first mapping, before it has looked at the window's
// kind (from memory it never set), and then keeps it until the window changes its size or its
// opacity or goes. Seen through the window's see-through parts, or through the whole window made
// transparent for a screenshot, it darkens the screen; its part outside the window stays on the
// screen until what lies there is drawn anew. It reads a window's opacity only once it has seen
// the window mapped, and only from then on follows the window's properties.

// Whether the compositing manager is xcompmgr, by the name it gives the window that holds its
// selection.
bool xcompmgr_running(Display* display);

// As xcompmgr drops a shadow it kept under a window with alpha, it draws anew only the window's
// own place: the part of the shadow round the window stays on the screen until something else is
// drawn there. This far beyond the window its shadows reach, also those of a few more pixels'
// radius than its own default.
constexpr int kXcompmgrShadowReach = 48;

// Has xcompmgr draw that part of the screen anew, as a part of the root window that was exposed
// (picom takes no such notice from another program). Nothing is drawn by this connection itself.
void redraw_root_part(Display* display, int x, int y, int width, int height);

// The same for the window's place on the screen, borders included, and `reach` pixels round it;
// nothing when the window is gone.
void redraw_round(Display* display, unsigned long window, int reach);

// Whether some program follows the changes of the window's properties. For a window manager's
// frame, which openbox does not follow itself: whether the compositing manager has seen the frame
// mapped.
bool properties_followed(Display* display, unsigned long window);

// Says the window's opacity ("_NET_WM_WINDOW_OPACITY") again as it is, as this is built: the value
// it holds, or opaque and then none again. The compositing manager reads it anew: xcompmgr drops
// the shadow it kept, and once the compositing manager has been told, the screen round the window
// is drawn anew (redraw_round, with xcompmgr's shadows' reach), where the shadow's outline lay. A
// window manager passes the property on to its frame `outer` round the window, which is what the
// compositing manager reads (openbox does; metacity, mutter and kwin do not); a window without its
// property goes back to none as this ends, which is once the frame has it or the caller gave up
// waiting for that. Nothing here waits. `display`: a connection that only this uses while it lives.
class OpacityRestatement {
 public:
  OpacityRestatement(Display* display, unsigned long window, unsigned long outer);
  ~OpacityRestatement();
  OpacityRestatement(const OpacityRestatement&) = delete;
  OpacityRestatement& operator=(const OpacityRestatement&) = delete;

  // Whether the frame has it by now; at once for a window that is its own frame, never without a
  // connection. Reads what the server reported.
  bool passed_on();

 private:
  Display* display_;
  unsigned long window_;
  unsigned long outer_;
  unsigned long opacity_ = 0;  // the property's atom
  bool framed_ = false;
  std::optional<unsigned long> held_;  // what the window had before
  bool passed_on_ = false;
};

// Makes every pixel of a window with an alpha channel fully transparent on the server, without
// the toolkit's knowledge: a compositing manager then shows nothing of it from its next frame on,
// and a fade that follows an unmap fades nothing. The toolkit paints it anew when it is mapped
// again. False for a window without alpha, which this cannot hide.
bool clear_to_transparent(Display* display, unsigned long window);

}  // namespace qx::platform::x11
