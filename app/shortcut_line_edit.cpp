#include "app/shortcut_line_edit.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "app/korvel.h"
#include "platform/x11/virtual_keys.h"

ShortCutLineEdit::ShortCutLineEdit(QWidget* parent) : QLineEdit(parent) {
  // Read-only for every path but our key handler: no selection paste on middle click, no paste
  // from the context menu, no drops, no input-method commits. It still takes focus.
  setReadOnly(true);
  setAcceptDrops(false);
}

void ShortCutLineEdit::keyPressEvent(QKeyEvent* event) {
  // The key alone: modifiers are not part of the hotkey's name.
  QString name = QKeySequence(event->key()).toString(QKeySequence::NativeText);
  if (g_main_window != nullptr) {
    g_main_window->take_hotkey_code(qx::platform::x11::virtual_key_for_keysym(event->nativeVirtualKey()));
    emit g_main_window->sig_shortcut_change(name);
  }
  event->accept();
}
