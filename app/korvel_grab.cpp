// The recording thread: opens the screen, configures and starts the engine, and grabs one
// frame for every grab request of the engine's frame clock until it is asked to stop.

#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <exception>
#include <mutex>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "app/capture_reports.h"
#include "app/korvel_imp.h"
#include "engine/cursor_drawing.h"
#include "engine/encoder.h"
#include "engine/frame_conversion.h"
#include "framework/common/debug_trace.h"
#include "framework/files/file_helpers.h"
#include "framework/system/system_helpers.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/xfixes_cursor.h"

namespace {

// Every wait of the thread is this short, so that it sees a stop request soon even when the
// engine's clock has stopped setting its events.
constexpr int kWaitSliceMs = 100;
// A screen that cannot be read for this many grabs in a row (two seconds) ends the recording.
constexpr int kFailedGrabsToStop = 50;

}  // namespace

void Korvel::grab_area_thread(SettingData settingData) {
  qx::utils::set_thread_name(0, "GrabAreaThread");
  const GrabTarget& target = imp_->target;  // fixed until this thread has been joined
  RecordingReport report;
  report.setting = settingData;
  report.start_time = qx::utils::now_seconds();
  report.begin_sc = imp_->begin_sc_text;
  report_recording_begin(report);

  if (!open_grab_resources()) return;

  CEncoder* encoder = qx::common::Singleton<CEncoder>::instance();
  OutputTarget output;
  output.path = target.path;
  output.has_audio = true;
  output.has_video = true;
  if (encoder->set_output(output) < 0) {
    release_grab_resources();
    report_thread_error(ERROR_ENCODER_OUTPUT, "PALVO::DESKTOP::init encoder failed \n");
    return;
  }
  debug_trace("PALVO::DESKTOP::init encoder succeeded\n");

  VideoParams video;
  video.width = target.width;
  video.height = target.height;
  video.frame_rate = Rational{25, 1};
  apply_rate_control(settingData.quality, video);
  AudioParams audio;
  audio.sample_rate = 44100;
  audio.channels = 2;
  audio.channel_layout = 3;
  audio.sample_fmt = 1;
  audio.sound_type = settingData.sound_type;
  debug_trace("PALVO::DESKTOP:: settingData.sound_type  is %d\n", settingData.sound_type);

  // Sound that cannot be opened is no failure: the engine then writes the picture alone.
  const int started = encoder->init(video, audio);
  if (started < 0) {
    release_grab_resources();
    report_thread_error(encoder_init_error(started), "PALVO::DESKTOP::encoder start is failed\n");
    return;
  }
  debug_trace("PALVO::DESKTOP::encoder start succeeded\n");
  imp_->outcome.path = encoder->output_path();
  encoder->start();

  {
    std::lock_guard<std::mutex> lock(imp_->frame_lock);
    m_pFrame.reset(alloc_encoder_frame(target.width, target.height));
  }

  // The control bar's clock counts from the moment frames can flow.
  const int number = imp_->recording_number;
  QMetaObject::invokeMethod(
      this,
      [this, number] {
        if (number == imp_->recording_number &&
            (imp_->state == CAPTURE_RECORDING || imp_->state == CAPTURE_PAUSED))
          imp_->control_bar->start_counting();
      },
      Qt::QueuedConnection);

  int failed_grabs = 0;
  bool sound_notice = false;
  while (!imp_->stop) {
    if (!imp_->grab_event->wait(kWaitSliceMs)) continue;
    while (!imp_->stop && !imp_->pause_event->wait(kWaitSliceMs)) {
    }
    if (imp_->stop) break;
    failed_grabs = grab_frame(target.x, target.y, target.width, target.height) ? 0 : failed_grabs + 1;
    if (failed_grabs >= kFailedGrabsToStop) {
      // The file keeps what was recorded; the error bar asks for the stop.
      report_thread_error(ERROR_DISPLAY_CONTEXT, "PALVO::DESKTOP::the screen cannot be grabbed any more\n");
      break;
    }
    // The control bar says so while the sound is cut off (silence is recorded meanwhile).
    if (const bool interrupted = encoder->sound_interrupted(); interrupted != sound_notice) {
      sound_notice = interrupted;
      QMetaObject::invokeMethod(
          this,
          [this, number, interrupted] {
            if (number == imp_->recording_number &&
                (imp_->state == CAPTURE_RECORDING || imp_->state == CAPTURE_PAUSED))
              imp_->control_bar->show_sound_notice(interrupted);
          },
          Qt::QueuedConnection);
    }
  }
  imp_->ready_event->set();
  encoder->stop();
  imp_->outcome.write_error = encoder->write_error;
  imp_->outcome.sound_interrupted = encoder->sound_was_interrupted;
  imp_->outcome.finished = true;
  release_grab_resources();

  report.end_sc = imp_->end_sc_text;
  imp_->begin_sc_text.clear();
  imp_->end_sc_text.clear();
  report.capture_width = target.width;
  report.capture_height = target.height;
  report.elapsed_seconds = qx::utils::now_seconds() - report.start_time;
  report.file_size = qx::utils::file_size(imp_->outcome.path);
  report.duration_us = encoder->duration;
  report.frame_count = encoder->frame_count;
  report_recording_end(report);
}

bool Korvel::open_grab_resources() {
  auto grabber = std::make_unique<qx::platform::x11::ScreenGrabber>();
  // Only a screen whose pixels the conversion can read is recorded.
  const int format = grabber->status() == qx::platform::x11::ScreenGrabber::kReady
                         ? screen_pixel_format(grabber->layout())
                         : AV_PIX_FMT_NONE;
  if (format == AV_PIX_FMT_NONE) {
    report_thread_error(ERROR_DISPLAY_CONTEXT, "PALVO::DESKTOP::create m_hSrcDC is failed\n");
    return false;
  }
  m_hSrcDC = std::move(grabber);
  m_hMemDC = std::make_unique<ScreenPictureConverter>(format);
  m_hCursor = std::make_unique<qx::platform::x11::XfixesCursorReader>();
  // The first read makes the shared image and the cursor's picture and touches their memory:
  // done here, before the recording's time 0, so that the first frame is not late.
  const GrabTarget& target = imp_->target;
  qx::platform::x11::ScreenImage shot;
  cv::Mat picture;
  if (m_hSrcDC->grab(target.x, target.y, target.width, target.height, shot) &&
      m_hMemDC->to_bgra(shot.data, shot.stride, shot.width, shot.height, picture))
    draw_cursor(&picture);
  return true;
}

void Korvel::release_grab_resources() {
  m_hSrcDC.reset();
  m_hCursor.reset();
  m_hMemDC.reset();
  std::lock_guard<std::mutex> lock(imp_->frame_lock);
  m_pFrame.reset();
}

// The error goes to the GUI thread queued: this thread leaves at once and never waits for a
// GUI thread that may be joining it.
void Korvel::report_thread_error(int code, const char* trace) {
  imp_->outcome.error_code = code;
  debug_trace("%s", trace);
  emit sig_show_error_widget(capture_error_message(code), code);
}

bool Korvel::grab_frame(int x, int y, int width, int height) {
  if (!m_hSrcDC) {
    debug_trace("PALVO::DESKTOP::m_hsrcdc failed \n");
    return false;
  }
  if (!m_hMemDC) {
    debug_trace("PALVO::DESKTOP::m_hMemDC failed \n");
    return false;
  }
  CEncoder* encoder = qx::common::Singleton<CEncoder>::instance();
  bool grabbed = true;
  try {
    // The picture goes from the server's image through the cursor straight into a frame of the
    // engine's, which takes it over: no copy of the whole picture on the way, and no lock that
    // another thread holds.
    FramePtr frame = encoder->frame_to_fill();
    qx::platform::x11::ScreenImage shot;
    grabbed = m_hSrcDC->grab(x, y, width, height, shot);
    if (!grabbed) debug_trace("PALVO::DESKTOP::BitBlt failed \n");
    cv::Mat picture;
    AVFrame* target = frame.get();
    if (frame && m_hMemDC->to_bgra(shot.data, shot.stride, shot.width, shot.height, picture)) {
      draw_cursor(&picture);
      if (iplimage_to_avframe(&picture, &target, AV_PIX_FMT_YUV420P) == 0) {
        encoder->push_frame(std::move(frame));
        return grabbed;
      }
    }
  } catch (const std::exception&) {
  }
  // The engine's clock must not wait for a frame that will not come.
  imp_->ready_event->set();
  return grabbed;
}

void Korvel::draw_cursor(cv::Mat* image) {
  CursorIconInfo info;
  if (m_hCursor && m_hCursor->read(info)) draw_screen_cursor(info, imp_->target.x, imp_->target.y, image);
}

void Korvel::grab_area_by_screen() {
  // Only between the start and the stop of a recording: the thread's frame exists then and the
  // engine takes frames (while paused, the next one after the pause).
  if (!imp_->capture_thread || imp_->stop || (imp_->state != CAPTURE_RECORDING && imp_->state != CAPTURE_PAUSED))
    return;
  const GrabTarget target = imp_->target;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QPixmap picture = screen->grabWindow(0, target.x, target.y, target.width, target.height);
  if (picture.isNull()) {
    qDebug() << "Area grab Screen failed!";
    return;
  }
  QElapsedTimer timer;
  timer.start();
  const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);  // B, G, R, unused
  debug_trace("the grabarea is %d\n", static_cast<int>(timer.elapsed()));
  if (image.isNull() || image.constBits() == nullptr) return;
  std::lock_guard<std::mutex> lock(imp_->frame_lock);
  if (!m_pFrame) return;
  AVFrame* frame = m_pFrame.get();
  if (qimage_to_avframe(&image, &frame, AV_PIX_FMT_YUV420P, frame->width, frame->height) == 0)
    qx::common::Singleton<CEncoder>::instance()->push_frame(static_cast<const AVFrame*>(frame));
}
