#pragma once
// Whether a compositing manager runs: only then does a see-through window show what lies below
// it; without one its transparent pixels reach the screen as they are (black).

typedef struct _XDisplay Display;

namespace qx::platform::x11 {

// A compositing manager of the display's default screen holds the selection "_NET_WM_CM_S<n>".
bool compositing_manager_running(Display* display);

}  // namespace qx::platform::x11
