#include "app/controlbar.h"

#include <QLabel>
#include <QMouseEvent>

#include "app/compositor_effects.h"
#include "app/elapsed_clock.h"
#include "app/frameless_window.h"
#include "app/korvel.h"
#include "engine/capture_events.h"
#include "framework/common/named_event.h"

const char kSoundLostNotice[] = "声音来源已断开，正以静音录制";

namespace {
constexpr int kTimeAreaWidth = 120;  // a press left of this drags the bar
constexpr int kBarWidth = 218;
constexpr int kBarHeight = 48;
constexpr int kNoticeHeight = 24;
}  // namespace

struct controlbar::Imp {
  std::unique_ptr<ElapsedClock> clock;
  QLabel* sound_notice = nullptr;  // a line under the buttons, shown while the sound is cut off
  // The queued time texts of the running count arrive here; replaced at every start and dropped
  // at every stop, so texts a finished count sent late are discarded with it.
  std::unique_ptr<QObject> count_receiver;
  WindowDrag drag;
};

QString format_elapsed_time(int s) {
  return QStringLiteral("%1%2:%3%4:%5%6")
      .arg(s / 36000)
      .arg(s / 3600 % 10)
      .arg(s / 60 % 60 / 10)
      .arg(s / 60 % 60 % 10)
      .arg(s % 60 / 10)
      .arg(s % 10);
}

controlbar::controlbar(QWidget* parent) : QWidget(parent), imp_(std::make_shared<Imp>()) {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
  setAttribute(Qt::WA_TranslucentBackground);
  // It lies beside the recorded area, or inside it: a compositing manager's shadow would reach it.
  keep_without_shadow(this);
  ui.setupUi(this);
  imp_->sound_notice = new QLabel(this);
  imp_->sound_notice->setObjectName(QStringLiteral("label_sound_notice"));
  imp_->sound_notice->setGeometry(QRect(0, kBarHeight, kBarWidth, kNoticeHeight));
  imp_->sound_notice->setStyleSheet(QStringLiteral("font: 9pt \"微软雅黑\";\nbackground-color: rgba(0, 0, 0, 178);\n"
                                                   "color: rgb(255, 200, 0);"));
  imp_->sound_notice->setAlignment(Qt::AlignCenter);
  imp_->sound_notice->setText(QString::fromUtf8(kSoundLostNotice));
  imp_->sound_notice->hide();
  init_timer();
  init_connections();
}

controlbar::~controlbar() {
  // The counting thread emits on this object: end it while the object is whole.
  imp_->clock->stop();
}

void controlbar::init_timer() {
  EventHandle pause_gate = create_named_event(kCapturePauseEvent, true);
  imp_->clock = std::make_unique<ElapsedClock>(
      std::move(pause_gate), [this](int seconds) { emit sig_refresh_time(format_elapsed_time(seconds)); });
}

void controlbar::init_connections() {
  if (g_main_window != nullptr) {
    connect(g_main_window, &Korvel::sig_controlbar_stop_capture, this, &controlbar::slot_stop,
            Qt::QueuedConnection);
  }
}

void controlbar::set_mode(ControlBarMode mode) {
  struct Buttons {
    bool ok, cancel, pause, stop, resume;
  };
  static const Buttons kModes[] = {
      {true, true, false, false, false},
      {false, false, true, true, false},
      {false, false, false, true, true},
      {false, false, false, false, false},
  };
  if (mode >= 0 && mode < static_cast<int>(sizeof(kModes) / sizeof(kModes[0]))) {
    const Buttons& b = kModes[mode];
    ui.pushButton_ok->setVisible(b.ok);
    ui.pushButton_cancel->setVisible(b.cancel);
    ui.pushButton_pause->setVisible(b.pause);
    ui.pushButton_stop->setVisible(b.stop);
    ui.pushButton_continue->setVisible(b.resume);
  }
  show();
}

void controlbar::set_time_text(const QString& text) { ui.label_time->setText(text); }

void controlbar::end_count() {
  imp_->clock->stop();  // joined: the count sends nothing more
  imp_->count_receiver.reset();
}

void controlbar::start_counting() {
  end_count();
  imp_->count_receiver = std::make_unique<QObject>();
  connect(this, &controlbar::sig_refresh_time, imp_->count_receiver.get(),
          [this](const QString& text) { set_time_text(text); }, Qt::QueuedConnection);
  imp_->clock->start();
}

void controlbar::show_sound_notice(bool shown) {
  if (shown != imp_->sound_notice->isHidden()) return;
  imp_->sound_notice->setVisible(shown);
  resize(kBarWidth, shown ? kBarHeight + kNoticeHeight : kBarHeight);
}

bool controlbar::sound_notice_shown() const { return imp_->sound_notice->isVisible(); }

void controlbar::slot_select() {
  // The clock starts only when the main window reports that the recording really started.
  end_count();
  show_sound_notice(false);
  if (g_main_window != nullptr) emit g_main_window->sig_begin_capture();
}

void controlbar::slot_stop() {
  if (g_main_window != nullptr) emit g_main_window->sig_stop_capture();
  end_count();
  set_time_text(format_elapsed_time(0));
  show_sound_notice(false);
}

void controlbar::slot_cancel() {
  if (g_main_window != nullptr) emit g_main_window->sig_cancel_select();
}

void controlbar::slot_pause() {
  if (g_main_window != nullptr) emit g_main_window->sig_pause_capture();
}

void controlbar::slot_continue() {
  if (g_main_window != nullptr) emit g_main_window->sig_continue_capture();
}

void controlbar::mousePressEvent(QMouseEvent* event) {
  imp_->drag.press(*this, *event, event->x() < kTimeAreaWidth);
  QWidget::mousePressEvent(event);
}

void controlbar::mouseMoveEvent(QMouseEvent* event) {
  imp_->drag.follow(*this, *event);
  QWidget::mouseMoveEvent(event);
}

void controlbar::mouseReleaseEvent(QMouseEvent* event) {
  imp_->drag.end();
  QWidget::mouseReleaseEvent(event);
}
