#pragma once
// Holds the X server while a modal window of this program goes away.
//
// When a modal window is hidden, the toolkit looks for the window under the pointer, asking the
// server from the root down. The pointer usually lies on the closing window itself, whose frame the
// window manager takes down as soon as the window is unmapped; a frame gone between two of those
// questions is a BadWindow error on stderr. While the server is held for this program, the window
// manager acts only after the search.

#include <QObject>

class QWindow;

class ModalCloseGuard : public QObject {
  Q_OBJECT

 public:
  // Watches the application's windows from now on; nothing outside an X11 session.
  explicit ModalCloseGuard(QObject* parent = nullptr);
  ~ModalCloseGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_visibility_changed(bool visible);
  void hold_server();
  void release_server();

  bool holding_ = false;
};
