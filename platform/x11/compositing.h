#pragma once
// What a compositing manager does with our windows. Only where one runs does a see-through window
// show what lies below it; without one its transparent pixels reach the screen as they are
// (black). Where one runs, it may add to a window what the window never drew: a shadow under it,
// a fade as it goes; the marks and the clearing below keep such additions out of a recording and
// out of a screenshot.

typedef struct _XDisplay Display;

namespace qx::platform::x11 {

// A compositing manager of the display's default screen holds the selection "_NET_WM_CM_S<n>".
bool compositing_manager_running(Display* display);

// Marks the window as one that gets no shadow ("_COMPTON_SHADOW" 0, as compositing managers of
// that line read it). Kept by the window until it is destroyed.
void mark_without_shadow(Display* display, unsigned long window);

// Makes every pixel of a window with an alpha channel fully transparent on the server, without
// the toolkit's knowledge: a compositing manager then shows nothing of it from its next frame on,
// and a fade that follows an unmap fades nothing. The toolkit paints it anew when it is mapped
// again. False for a window without alpha, which this cannot hide.
bool clear_to_transparent(Display* display, unsigned long window);

}  // namespace qx::platform::x11
