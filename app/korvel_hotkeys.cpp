// The global hotkeys of the main window and the three fields where the user sets them.

#include "app/korvel_imp.h"
#include "platform/x11/virtual_keys.h"

void Korvel::on_desktop_key(int code) {
  if (code == imp_->begin_key.code) on_hotkey(kHotkeyBegin);
  if (code == imp_->pause_key.code) on_hotkey(kHotkeyPause);
  if (code == imp_->end_key.code) on_hotkey(kHotkeyEnd);
  if (code == qx::platform::x11::kVirtualKeyEscape) on_escape_key();
}

void Korvel::on_hotkey(HotkeyAction action) {
  const int state = imp_->state;
  if (action == kHotkeyBegin && state == CAPTURE_AREA_CHOSEN) {
    session_->set_begin_hotkey_text(ui.lineEdit_sc_begin->text().toStdString());
    imp_->control_bar->slot_select();
  } else if (action == kHotkeyBegin && state == CAPTURE_PAUSED) {
    slot_continue_capture();
  } else if (action == kHotkeyPause && state == CAPTURE_RECORDING) {
    slot_pause_capture();
  } else if (action == kHotkeyEnd && (state == CAPTURE_RECORDING || state == CAPTURE_PAUSED)) {
    session_->set_end_hotkey_text(ui.lineEdit_sc_end->text().toStdString());
    imp_->control_bar->slot_stop();
  }
}

void Korvel::on_escape_key() {
  if (imp_->state == CAPTURE_AREA_CHOSEN) slot_cancel_select_area();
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
