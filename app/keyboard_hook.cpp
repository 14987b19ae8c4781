#include "app/keyboard_hook.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

#include "app/korvel.h"
#include "platform/x11/virtual_keys.h"

namespace {

std::unique_ptr<qx::platform::x11::KeyObserver> g_hook;

}  // namespace

void install_keyboard_hook() {
  if (g_hook != nullptr) return;
  // The observer's thread only queues: a slow slot (a stop joins the recording thread) can never
  // hold up anybody's keyboard.
  g_hook = std::make_unique<qx::platform::x11::KeyObserver>([](const qx::platform::x11::ObservedPress& press) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [press] { keyboard_hook_proc(press); }, Qt::QueuedConnection);
  });
}

void uninstall_keyboard_hook() { g_hook.reset(); }

void keyboard_hook_proc(const qx::platform::x11::ObservedPress& press) {
  const int code = qx::platform::x11::virtual_key_for_keysym(press.keysym);
  if (g_main_window != nullptr && code != 0) g_main_window->on_desktop_key(code, press.server_time);
}
