#include "app/modal_close_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

ModalCloseGuard::ModalCloseGuard(QObject* parent) : QObject(parent) {
  if (QX11Info::isPlatformX11()) QCoreApplication::instance()->installEventFilter(this);
}

ModalCloseGuard::~ModalCloseGuard() {
  release_server();
}

bool ModalCloseGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched->isWindowType()) {
    // The toolkit tells a window that it is going away just before it unmaps it, and sends the hide
    // event once it has looked for the window under the pointer.
    if (event->type() == QEvent::Show)
      connect(static_cast<QWindow*>(watched), &QWindow::visibleChanged, this, &ModalCloseGuard::on_visibility_changed,
              Qt::UniqueConnection);
    else if (event->type() == QEvent::Hide)
      release_server();
  }
  return QObject::eventFilter(watched, event);
}

void ModalCloseGuard::on_visibility_changed(bool visible) {
  const auto* window = qobject_cast<QWindow*>(sender());
  if (!visible && window != nullptr && window->isModal()) hold_server();
}

void ModalCloseGuard::hold_server() {
  if (holding_) return;
  holding_ = true;
  // On the toolkit's own connection, so that its requests go on while other clients wait.
  xcb_grab_server(QX11Info::connection());
  // Released at the hide event; at the latest when the event loop runs again.
  QTimer::singleShot(0, this, &ModalCloseGuard::release_server);
}

void ModalCloseGuard::release_server() {
  if (!holding_) return;
  holding_ = false;
  xcb_ungrab_server(QX11Info::connection());
  xcb_flush(QX11Info::connection());
}
