#pragma once
// The floating bar beside the capture frame: the elapsed recording time and two image buttons
// whose roles follow the recording's mode. Its buttons emit the main window's signals; the main
// window tells it when a recording has really started, and only then does the clock count.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

#include "app/controlbar_form.h"

// The bar's modes, as set_mode takes them. Of int, so that any value is one set_mode can refuse.
enum ControlBarMode : int { kBarChoosing = 0, kBarRecording = 1, kBarPaused = 2, kBarStopped = 3 };

class controlbar : public QWidget {
  Q_OBJECT

 public:
  explicit controlbar(QWidget* parent = nullptr);
  ~controlbar() override;

  // kBarChoosing confirm or cancel the area, kBarRecording pause or stop, kBarPaused continue or
  // stop, kBarStopped no buttons; then shows the bar. Other values change no button.
  void set_mode(ControlBarMode mode);
  void set_time_text(const QString& text);
  // Starts the elapsed-time count from 0; the main window calls it once the recording runs.
  void start_counting();
  // Shows, under the bar, that the recording's sound is cut off and silence is recorded in its
  // place; hides the line again.
  void show_sound_notice(bool shown);
  bool sound_notice_shown() const;

 signals:
  void sig_refresh_time(QString timestr);

 public slots:
  void slot_select();
  void slot_stop();

 private slots:
  void slot_cancel();
  void slot_pause();
  void slot_continue();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct Imp;

  void init_timer();
  void init_connections();
  // Ends the running count; what it sent and the label has not shown yet is dropped.
  void end_count();

  Ui_controlbar ui;
  std::shared_ptr<Imp> imp_;
};

// "hh:mm:ss" for a count of seconds; the hours keep growing past 99 ("100:00:00").
QString format_elapsed_time(int seconds);

// The control bar's line while a recording's sound is cut off.
extern const char kSoundLostNotice[];
