#pragma once
// Keeps the toolkit's idea of where our managed top-level windows lie equal to the X server's, and
// keeps them where they were put when they are shown again.
//
// A window manager that frames windows puts a window shown again into a new frame, which first lies
// at the screen's corner. The toolkit asks the server for a top-level's place when it handles the
// window's ConfigureNotify; handled while the new frame still lies at the corner, the corner stays
// the window's place, since the window manager, moving the frame next, sends no notice of a place
// the window had before. Lists then open far from their boxes and dialogs at the corner. When the
// window manager maps the window, the frame lies where it belongs: the window is told its place
// then, as a window manager does after a move.
//
// The toolkit names a window's place in the hints it gives the window manager at each showing only
// when the program placed the window; a window without one is placed anew, at the screen's centre,
// each time it is shown again. A window the window manager moved (the user's Alt+drag or keyboard
// move) is told so only by the window manager's notice of the new place: from then on the toolkit
// counts the window's place as the program's, so that it shows again where it was put.
//
// Window managers differ in where they take a window shown again, whatever its hints say: awesome
// where the window lies on the root, which is where it left the window's frame as it let the
// window go, fvwm a few pixels below the place the toolkit names. A window shown again that the
// window manager maps elsewhere than where the toolkit had it is asked to move there, once.

#include <QAbstractNativeEventFilter>
#include <QObject>

class WindowPlaceNotices : public QObject, public QAbstractNativeEventFilter {
 public:
  // Watches the application's X events from now on; nothing outside an X11 session.
  WindowPlaceNotices();
  ~WindowPlaceNotices() override;
  WindowPlaceNotices(const WindowPlaceNotices&) = delete;
  WindowPlaceNotices& operator=(const WindowPlaceNotices&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message, long* result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
