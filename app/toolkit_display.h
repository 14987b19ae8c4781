#pragma once
// The toolkit's own connection to the X server: requests on it reach the server in order with the
// toolkit's own (a window's shape or marks set before the toolkit maps it). Null off X11.

#include <QX11Info>

inline Display* toolkit_display() { return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr; }

// A user's action on this program that the toolkit did not see (a key observed on the whole
// display), at that server time: the windows the toolkit shows or activates from now on answer it,
// as after a click in one of them. Window managers that keep the focus from a program the user is
// not working with compare this time with that of the focused window's last input. A time the
// toolkit has already passed, or 0, changes nothing.
inline void take_as_users_action(unsigned long server_time) {
  if (!QX11Info::isPlatformX11() || server_time == 0) return;
  QX11Info::setAppTime(server_time);
  QX11Info::setAppUserTime(server_time);
}
