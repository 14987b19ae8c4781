// The global hotkeys of the main window and the three fields where the user sets them.

#include "app/korvel_imp.h"
#include "app/toolkit_display.h"
#include "platform/x11/virtual_keys.h"

void Korvel::on_desktop_key(int code, unsigned long key_time) {
  if (code == imp_->begin_key.code) on_hotkey(kHotkeyBegin, key_time);
  if (code == imp_->pause_key.code) on_hotkey(kHotkeyPause, key_time);
  if (code == imp_->end_key.code) on_hotkey(kHotkeyEnd, key_time);
  if (code == qx::platform::x11::kVirtualKeyEscape) on_escape_key(key_time);
}

void Korvel::on_hotkey(HotkeyAction action, unsigned long key_time) {
  const int state = imp_->state;
  const bool begins = action == kHotkeyBegin && state == CAPTURE_AREA_CHOSEN;
  const bool continues = action == kHotkeyBegin && state == CAPTURE_PAUSED;
  const bool pauses = action == kHotkeyPause && state == CAPTURE_RECORDING;
  const bool ends = action == kHotkeyEnd && (state == CAPTURE_RECORDING || state == CAPTURE_PAUSED);
  if (!begins && !continues && !pauses && !ends) return;
  // The toolkit never saw the key: window managers that keep the focus from programs the user is
  // not working with would leave the window the stop shows behind the one that has the focus.
  take_as_users_action(key_time);
  if (begins) {
    session_->set_begin_hotkey_text(ui.lineEdit_sc_begin->text().toStdString());
    imp_->control_bar->slot_select();
  } else if (continues) {
    slot_continue_capture();
  } else if (pauses) {
    slot_pause_capture();
  } else {
    session_->set_end_hotkey_text(ui.lineEdit_sc_end->text().toStdString());
    imp_->control_bar->slot_stop();
  }
}

void Korvel::on_escape_key(unsigned long key_time) {
  if (imp_->state != CAPTURE_AREA_CHOSEN) return;
  take_as_users_action(key_time);
  slot_cancel_select_area();
}

void Korvel::take_hotkey_code(int code) { pending_hotkey_code_ = code; }

void Korvel::slot_refresh_shortcut(QString& keystr) {
  struct Field {
    QLineEdit* edit;
    HotkeySetting* key;
    const char* clash_message;
  };
  const Field fields[3] = {
      {ui.lineEdit_sc_begin, &imp_->begin_key, "开始快捷键不能与其他快捷键重复！"},
      {ui.lineEdit_sc_pause, &imp_->pause_key, "暂停快捷键不能与其他快捷键重复！"},
      {ui.lineEdit_sc_end, &imp_->end_key, "停止快捷键不能与其他快捷键重复！"},
  };
  // The code of this very key press, reported by the field just before its name.
  const int code = pending_hotkey_code_;
  pending_hotkey_code_ = 0;
  for (int i = 0; i < 3; ++i) {
    const Field& field = fields[i];
    if (!field.edit->hasFocus()) continue;
    const Field& other1 = fields[(i + 1) % 3];
    const Field& other2 = fields[(i + 2) % 3];
    // Both the code and the name must be free: the key that fires and the name shown stay one key.
    // Escape would also cancel a chosen area, and a modifier alone is no key to press.
    const bool usable = code != 0 && code != qx::platform::x11::kVirtualKeyEscape &&
                        !qx::platform::x11::is_modifier_virtual_key(code);
    const bool code_free = code != other1.key->code && code != other2.key->code;
    const bool name_free = keystr != other1.edit->text() && keystr != other2.edit->text();
    if (usable && code_free && name_free) {
      field.edit->setText(keystr);
      field.key->text = keystr;
      field.key->code = code;
      show_info_bar(kInfoBarHidden);
      save_setting();
    } else {
      show_error_widget(QString::fromUtf8(field.clash_message), 0);
    }
  }
}
