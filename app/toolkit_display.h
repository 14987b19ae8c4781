#pragma once
// The toolkit's own connection to the X server: requests on it reach the server in order with the
// toolkit's own (a window's shape or marks set before the toolkit maps it). Null off X11.

#include <QX11Info>

inline Display* toolkit_display() { return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr; }
