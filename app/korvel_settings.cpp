// The main window's settings file "setting.ini": the output folder, the three hotkeys and the
// indexes of the three option lists. It is written whenever one of them changes and at close;
// each write replaces the whole file at once (QSettings writes a new file and renames it over
// the old one), so a kill in the middle leaves the old file or the new one, never a broken one.

#include "app/korvel_imp.h"
#include "framework/files/container_path.h"
#include "framework/files/file_helpers.h"

namespace {

constexpr uint64_t kRequiredSpace = 2ull << 30;  // 2 GiB
constexpr uint64_t kSystemReserve = 10ull << 30;  // 10 GiB

struct HotkeyKeys {
  const char* text_key;
  const char* code_key;
  HotkeySetting fallback;
};

const HotkeyKeys kHotkeyKeys[3] = {
    {"desktop_begin_sc", "desktop_begin_sc_key", {QStringLiteral("F9"), 120}},
    {"desktop_pause_sc", "desktop_pause_sc_key", {QStringLiteral("F10"), 121}},
    {"desktop_end_sc", "desktop_end_sc_key", {QStringLiteral("F11"), 122}},
};

}  // namespace

void resolve_hotkeys(HotkeySetting& begin, HotkeySetting& pause, HotkeySetting& end) {
  HotkeySetting* keys[3] = {&begin, &pause, &end};
  for (int i = 0; i < 3; ++i) {
    HotkeySetting& key = *keys[i];
    if (key.text.trimmed().isEmpty() || key.code <= 0 || key.code > 254) key = kHotkeyKeys[i].fallback;
  }
  // Two hotkeys on one key could never be told apart: a hand-edited file gets the defaults back.
  if (begin.code == pause.code || begin.code == end.code || pause.code == end.code)
    for (int i = 0; i < 3; ++i) *keys[i] = kHotkeyKeys[i].fallback;
}

int clamp_list_index(int index, int count) { return index >= 0 && index < count ? index : 0; }

void Korvel::load_setting() {
  QSettings& s = *imp_->settings;
  const QString path = s.value(QStringLiteral("desktop_path")).toString().trimmed();
  if (!path.isEmpty()) ui.lineEdit_path->setText(path);
  if (ui.lineEdit_path->text().trimmed().isEmpty()) {
    std::string folder;
    if (qx::utils::search_container_path(kRequiredSpace, folder) == 0 || folder.empty())
      qx::utils::select_container_path(kRequiredSpace, folder, kSystemReserve);
    folder = qx::utils::path_join(folder, "capture/");
    qx::utils::ensure_directory_path(folder);  // the start checks the folder again
    ui.lineEdit_path->setText(QString::fromStdString(folder));
  }

  HotkeySetting* keys[3] = {&imp_->begin_key, &imp_->pause_key, &imp_->end_key};
  for (int i = 0; i < 3; ++i) {
    keys[i]->text = s.value(QString::fromLatin1(kHotkeyKeys[i].text_key)).toString();
    keys[i]->code = s.value(QString::fromLatin1(kHotkeyKeys[i].code_key)).toInt();
  }
  resolve_hotkeys(imp_->begin_key, imp_->pause_key, imp_->end_key);
  ui.lineEdit_sc_begin->setText(imp_->begin_key.text);
  ui.lineEdit_sc_pause->setText(imp_->pause_key.text);
  ui.lineEdit_sc_end->setText(imp_->end_key.text);

  struct ListKey {
    const char* key;
    QComboBox* box;
  };
  for (const ListKey& list : {ListKey{"desktop_sound", ui.comboBox_mic}, ListKey{"desktop_quality", ui.comboBox_quality},
                              ListKey{"desktop_filetype", ui.comboBox_type}})
    list.box->setCurrentIndex(clamp_list_index(s.value(QString::fromLatin1(list.key)).toInt(), list.box->count()));
}

void Korvel::save_setting() {
  QSettings& s = *imp_->settings;
  s.setValue(QStringLiteral("desktop_path"), ui.lineEdit_path->text());
  s.setValue(QStringLiteral("desktop_begin_sc"), ui.lineEdit_sc_begin->text());
  s.setValue(QStringLiteral("desktop_pause_sc"), ui.lineEdit_sc_pause->text());
  s.setValue(QStringLiteral("desktop_end_sc"), ui.lineEdit_sc_end->text());
  s.setValue(QStringLiteral("desktop_begin_sc_key"), imp_->begin_key.code);
  s.setValue(QStringLiteral("desktop_pause_sc_key"), imp_->pause_key.code);
  s.setValue(QStringLiteral("desktop_end_sc_key"), imp_->end_key.code);
  s.setValue(QStringLiteral("desktop_sound"), ui.comboBox_mic->currentIndex());
  s.setValue(QStringLiteral("desktop_quality"), ui.comboBox_quality->currentIndex());
  s.setValue(QStringLiteral("desktop_filetype"), ui.comboBox_type->currentIndex());
  s.sync();
}
