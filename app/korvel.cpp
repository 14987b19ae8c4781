#include "app/korvel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListView>
#include <QMetaType>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include "app/capture_reports.h"
#include "app/compositor_effects.h"
#include "app/keyboard_hook.h"
#include "app/korvel_imp.h"
#include "app/no_focus_delegate.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/process/single_instance.h"
#include "framework/process/window_message.h"
#include "crash/crash_handler.h"
#include "platform/pulse/source_list.h"

Korvel* g_main_window = nullptr;

namespace {

constexpr int kDragStripHeight = 38;

}  // namespace

// The session first: it creates the capture events, so their modes hold for every later opener.
Korvel::Korvel(QWidget* parent)
    : QMainWindow(parent),
      session_(std::make_unique<RecordingSession>()),
      imp_(std::make_shared<Imp>()) {
  CCatchException::instance()->install(0, "PalvoKorvel", nullptr);
  g_main_window = this;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  imp_->shadow_margin = new ShadowMargin(*this);
  // It paints its own shadow; a compositing manager's would also stay on the screen while the
  // window leaves it for the frozen screen of a selection.
  keep_without_shadow(this);
  ui.setupUi(this);
  qRegisterMetaType<QVariant>("QVariant");
  setWindowTitle(QString::fromLatin1(kInstanceName));
  init_ui();
  init_combo_boxes();
  init_connections();
  init_window_messages();
  install_keyboard_hook();
  report_client_start();
}

Korvel::~Korvel() {
  uninstall_keyboard_hook();
  qx::utils::SingleInstance::instance()->release(std::string(), kInstanceName);
  CCatchException::instance()->uninstall();
  // A recording still running ends here with its file finished.
  stop_recording_now();
  if (g_main_window == this) g_main_window = nullptr;
}

void Korvel::init_ui() {
  const std::string settings_path = qx::utils::path_join(qx::utils::get_app_data_path(1, true), "setting.ini");
  imp_->settings = new QSettings(QString::fromStdString(settings_path), QSettings::IniFormat);
  imp_->settings->setIniCodec("UTF-8");
  // A write goes to a new file that replaces the old one, never over it in place.
  imp_->settings->setAtomicSyncRequired(true);

  imp_->tray_icon = new QSystemTrayIcon(this);
  imp_->tray_icon->setIcon(QIcon(QString::fromUtf8(kIdleIcon)));
  imp_->tray_icon->setToolTip(QStringLiteral("Vistrel"));
  imp_->tray_icon->show();
  imp_->action_min = new QAction(QStringLiteral("最小化 (&I)"), this);
  imp_->action_restore = new QAction(QStringLiteral("还原 (&R)"), this);
  imp_->action_quit = new QAction(QStringLiteral("退出 (&Q)"), this);
  connect(imp_->action_min, &QAction::triggered, this, &QWidget::hide);
  connect(imp_->action_restore, &QAction::triggered, this, &QWidget::showNormal);
  connect(imp_->action_quit, &QAction::triggered, this, &Korvel::slot_close);
  imp_->tray_menu = new QMenu(this);
  imp_->tray_menu->addAction(imp_->action_min);
  imp_->tray_menu->addAction(imp_->action_restore);
  imp_->tray_menu->addSeparator();
  imp_->tray_menu->addAction(imp_->action_quit);
  imp_->tray_icon->setContextMenu(imp_->tray_menu);

  imp_->screen = QGuiApplication::primaryScreen();

  imp_->screenshot_label = new QLabel();
  // With an alpha channel, so that it can leave the screen at once under a compositing manager
  // (app/compositor_effects.h); its picture covers all of it.
  imp_->screenshot_label->setAttribute(Qt::WA_TranslucentBackground);
  keep_without_shadow(imp_->screenshot_label);
  imp_->cut_screen_dlg = new CutScreenDlg(this);
  imp_->overlay_label = new QLabel(imp_->screenshot_label);
  imp_->overlay_label->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 100)"));
  imp_->rubber_band = new CapRubberBand(QRubberBand::Rectangle, imp_->overlay_label);
  imp_->magnifier = new magnifierdlg(imp_->overlay_label);
  imp_->screenshot_label->installEventFilter(this);
  imp_->overlay_label->installEventFilter(this);
  imp_->overlay_label->setMouseTracking(true);

  imp_->control_bar = new controlbar(imp_->cut_screen_dlg);

  read_screen_layout();
}

void Korvel::init_combo_boxes() {
  struct ListSetup {
    QComboBox* box;
    const QStringList& items;
  };
  const ListSetup lists[] = {{ui.comboBox_mic, sound_list_items()},
                             {ui.comboBox_quality, quality_list_items()},
                             {ui.comboBox_type, file_type_list_items()}};
  for (const ListSetup& list : lists) {
    list.box->blockSignals(true);
    list.box->addItems(list.items);
    list.box->setView(new QListView(list.box));
    list.box->setItemDelegate(new NoFocusDelegate());
  }
  load_setting();
  ui.label_logo->setPixmap(QPixmap(QStringLiteral(":/Korvel/skin/LOGO.png")));
  imp_->control_bar->hide();
  show_info_bar(kInfoBarHidden);
  for (const ListSetup& list : lists) list.box->blockSignals(false);
  ui.pushButton_setsound->hide();
}

void Korvel::init_connections() {
  connect(imp_->tray_icon, &QSystemTrayIcon::activated, this, &Korvel::trayiconActivated);
  connect(this, &Korvel::sig_begin_capture, this, &Korvel::slot_begin_area_capture);
  connect(this, &Korvel::sig_cancel_select, this, &Korvel::slot_cancel_select_area);
  connect(this, &Korvel::sig_pause_capture, this, &Korvel::slot_pause_capture);
  connect(this, &Korvel::sig_stop_capture, this, &Korvel::slot_stop_capture);
  connect(this, &Korvel::sig_continue_capture, this, &Korvel::slot_continue_capture);
  connect(this, &Korvel::sig_shortcut_change, this, &Korvel::slot_refresh_shortcut);
  // Nothing of ours emits it any more (the session's listener posts its errors to the GUI thread);
  // it stays because the window's list of signals is fixed. Queued, so that an emit from any
  // thread would never wait for a GUI thread that may be joining that thread.
  connect(this, &Korvel::sig_show_error_widget, this, &Korvel::show_error_widget, Qt::QueuedConnection);
  connect(imp_->cut_screen_dlg, &CutScreenDlg::signal_move, this, &Korvel::slot_move_screendlg);
  // Every choice is written as it is made: a kill or a crash (whose handler starts the program
  // again) loses none.
  for (QComboBox* list : {ui.comboBox_mic, ui.comboBox_quality, ui.comboBox_type})
    connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Korvel::save_setting);
}

// Another start of the program asks through the window's socket for the window to come to the
// front; a full disk stops the recording.
void Korvel::init_window_messages() {
  const std::string path = qx::platform::window_socket_path(kInstanceName);
  if (path.empty()) return;
  auto listener = std::make_unique<qx::platform::WindowMessageListener>(
      path, std::vector<int32_t>{qx::utils::kMsgBringToFront, qx::utils::kMsgDiskFull});
  if (!listener->ok()) return;
  imp_->messages = std::move(listener);
  imp_->message_notifier = new QSocketNotifier(imp_->messages->fd(), QSocketNotifier::Read, this);
  connect(imp_->message_notifier, &QSocketNotifier::activated, this, [this] {
    qx::platform::WindowMessage message;
    while (imp_->messages->receive(0, message)) {
      if (message.msg == qx::utils::kMsgBringToFront) {
        showNormal();
        raise();
        activateWindow();
      } else if (message.msg == qx::utils::kMsgDiskFull) {
        show_error_widget(capture_error_message(ERROR_DISK_FULL), ERROR_DISK_FULL);
      }
    }
  });
}

void Korvel::refresh_capture_devices() {
  selected_capture_device_ = nullptr;
  capture_devices_.clear();
  int index = 0;
  for (const qx::platform::CaptureSourceInfo& source : qx::platform::list_capture_sources())
    capture_devices_.push_back(DeviceEntry{index++, source.name, source.description});
}

bool Korvel::select_capture_device(int sound_type) {
  if (sound_type == SOUND_COMPUTER) return true;
  const int wanted = sound_type == SOUND_MICROPHONE ? 1 : sound_type == SOUND_BOTH ? 2 : 0;
  selected_capture_device_ = nullptr;
  for (const DeviceEntry& entry : capture_devices_)
    if (entry.index == wanted) selected_capture_device_ = &entry;
  return selected_capture_device_ != nullptr;
}

int Korvel::capture_state() const { return imp_->state; }

std::wstring Korvel::last_file() const { return imp_->last_file; }

void Korvel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  imp_->shadow_margin->paint(painter);
  QMainWindow::paintEvent(event);
}

void Korvel::mousePressEvent(QMouseEvent* event) {
  imp_->drag.press(*this, *event, event->y() <= kDragStripHeight);
  QMainWindow::mousePressEvent(event);
}

void Korvel::mouseMoveEvent(QMouseEvent* event) {
  imp_->drag.follow(*this, *event);
  QMainWindow::mouseMoveEvent(event);
}

void Korvel::mouseReleaseEvent(QMouseEvent* event) {
  imp_->drag.end();
  QMainWindow::mouseReleaseEvent(event);
}

void Korvel::slot_min() {
  // Without a tray there would be no way back to a hidden window.
  if (QSystemTrayIcon::isSystemTrayAvailable())
    hide();
  else
    showMinimized();
}

void Korvel::trayiconActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
    showNormal();
    raise();
  }
}

void Korvel::slot_change_sound_setting(int) {}

void Korvel::slot_close() { close_and_quit(); }

void Korvel::close_and_quit() {
  // Finished here, not through the queued stop: the event loop may end before a queued stop
  // would run, and the file would stay unfinished.
  if (imp_->state == CAPTURE_RECORDING || imp_->state == CAPTURE_PAUSED) imp_->control_bar->slot_stop();
  save_setting();
  report_client_exit();
  close();
  QApplication::quit();
}

void Korvel::slot_end_capture() { session_->ask_stop(); }
