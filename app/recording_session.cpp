// The recording's own thread: opens the screen, configures and starts the engine, and grabs one
// frame for every grab request of the engine's frame clock until it is asked to stop.

#include "app/recording_session.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "app/capture_reports.h"
#include "engine/capture_events.h"
#include "engine/cursor_drawing.h"
#include "engine/encoder.h"
#include "engine/recording_format.h"
#include "framework/common/debug_trace.h"
#include "framework/files/file_helpers.h"
#include "framework/system/guarded_thread.h"
#include "framework/system/system_helpers.h"
#include "platform/heap_memory.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/xfixes_cursor.h"

namespace {

// Every wait of the thread is this short, so that it sees a stop request soon even when the
// engine's clock has stopped setting its events.
constexpr int kWaitSliceMs = 100;
// A screen that cannot be read for this many grabs in a row (two seconds) ends the recording.
constexpr int kFailedGrabsToStop = 50;

}  // namespace

RecordingSession::RecordingSession()
    : grab_event_(create_named_event(kCaptureGrabEvent, false)),
      ready_event_(create_named_event(kCaptureReadyEvent, false)),
      pause_event_(create_named_event(kCapturePauseEvent, true)) {
  pause_event_->set();
}

RecordingSession::~RecordingSession() { stop(); }

void RecordingSession::start(const GrabTarget& target, const SettingData& setting, Listener listener) {
  if (capture_thread_) return;
  stop_ = false;
  pause_event_->set();
  target_ = target;
  outcome_ = RecordingOutcome{};
  listener_ = std::move(listener);
  // The engine tells of an early end on its encoder thread; the listener only posts.
  qx::common::Singleton<CEncoder>::instance()->set_ended_early_handler([this](int write_error) {
    if (listener_.ended_early) listener_.ended_early(write_error);
  });
  capture_thread_ = std::make_shared<std::thread>(&RecordingSession::grab_area_thread, this, setting);
}

void RecordingSession::pause() {
  pause_event_->reset();
  qx::common::Singleton<CEncoder>::instance()->mark_pause();
}

void RecordingSession::resume() { pause_event_->set(); }

bool RecordingSession::stop() {
  pause_event_->set();
  stop_ = true;
  if (!capture_thread_) return false;
  if (capture_thread_->joinable()) capture_thread_->join();
  capture_thread_.reset();
  // The engine's threads have ended with the grab thread: nothing calls the handler any more.
  qx::common::Singleton<CEncoder>::instance()->set_ended_early_handler(nullptr);
  // What the recording's threads freed stays in their arenas until it is handed back.
  qx::platform::give_back_free_heap();
  return true;
}

// An exception ends the recording as any other fault of the thread: the red bar, and the file
// finished with what it took. Nothing leaves the thread.
void RecordingSession::grab_area_thread(SettingData settingData) {
  qx::utils::run_guarded("GrabAreaThread", [&] { record(settingData); }, [this](const char*) { end_on_fault(); });
}

// The file is finished first: telling the window may need the memory that ran out.
void RecordingSession::end_on_fault() {
  try {
    // The engine's clock must not wait for a frame that will not come.
    ready_event_->set();
    if (encoder_started_) {
      encoder_started_ = false;
      CEncoder* encoder = qx::common::Singleton<CEncoder>::instance();
      encoder->stop();
      outcome_.write_error = encoder->write_error;
      outcome_.finished = true;
    }
    release_grab_resources();
  } catch (...) {
    debug_trace("PALVO::DESKTOP::the recording could not be finished after the fault: %s\n",
                current_exception_text().c_str());
  }
  // A window not told is told again until it hears or asks for the stop, which shows the error
  // from the outcome anyway.
  bool told = report_thread_error(ERROR_ENCODER_OUTPUT, "PALVO::DESKTOP::the recording ends after a fault\n");
  while (!told && !stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    told = tell_window(ERROR_ENCODER_OUTPUT);
  }
}

void RecordingSession::record(const SettingData& settingData) {
  const GrabTarget& target = target_;  // fixed until this thread has been joined
  RecordingReport report;
  report.setting = settingData;
  report.start_time = qx::utils::now_seconds();
  report.begin_sc = begin_sc_text_;
  report_recording_begin(report);

  if (!open_grab_resources()) return;
  if (cancelled_before_start()) return report_end(report, 0, 0);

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

  VideoParams video = recording_video_params();
  video.width = target.width;
  video.height = target.height;
  apply_rate_control(settingData.quality, video);
  const AudioParams audio = recording_audio_params(settingData.sound_type);
  debug_trace("PALVO::DESKTOP:: settingData.sound_type  is %d\n", settingData.sound_type);
  if (cancelled_before_start()) return report_end(report, 0, 0);

  // Sound that cannot be opened is no failure: the engine then writes the picture alone.
  const int started = encoder->init(video, audio);
  if (started < 0) {
    release_grab_resources();
    report_thread_error(encoder_init_error(started), "PALVO::DESKTOP::encoder start is failed\n");
    return;
  }
  debug_trace("PALVO::DESKTOP::encoder start succeeded\n");
  outcome_.path = encoder->output_path();
  encoder->start();
  encoder_started_ = true;

  // The control bar's clock counts from the moment frames can flow.
  if (listener_.started) listener_.started();

  int failed_grabs = 0;
  bool sound_notice = false;
  while (!stop_) {
    if (!grab_event_->wait(kWaitSliceMs)) continue;
    while (!stop_ && !pause_event_->wait(kWaitSliceMs)) {
    }
    if (stop_) break;
    failed_grabs = grab_frame(target.x, target.y, target.width, target.height) ? 0 : failed_grabs + 1;
    if (test_grab_fault_) throw std::runtime_error("a fault of the recording thread (test hook)");
    if (failed_grabs >= kFailedGrabsToStop) {
      // The file keeps what was recorded; the error bar asks for the stop.
      report_thread_error(ERROR_DISPLAY_CONTEXT, "PALVO::DESKTOP::the screen cannot be grabbed any more\n");
      break;
    }
    // The control bar says so while the sound is cut off (silence is recorded meanwhile).
    if (const bool interrupted = encoder->sound_interrupted(); interrupted != sound_notice) {
      sound_notice = interrupted;
      if (listener_.sound_notice) listener_.sound_notice(interrupted);
    }
  }
  ready_event_->set();
  encoder_started_ = false;
  encoder->stop();
  outcome_.write_error = encoder->write_error;
  outcome_.sound_interrupted = encoder->sound_was_interrupted;
  outcome_.finished = true;
  // Stopped before the first picture: the engine left no file, and that is what the user asked.
  if (outcome_.write_error == AVERROR(ENODATA) && outcome_.error_code == 0 && stop_) {
    outcome_.write_error = 0;
    outcome_.finished = false;
    outcome_.cancelled = true;
  }
  release_grab_resources();
  report_end(report, encoder->duration, encoder->frame_count);
}

// The "end_record" report, for every recording that sent its begin and did not fail.
void RecordingSession::report_end(RecordingReport& report, int64_t duration_us, int frame_count) {
  report.end_sc = end_sc_text_;
  begin_sc_text_.clear();
  end_sc_text_.clear();
  report.capture_width = target_.width;
  report.capture_height = target_.height;
  report.elapsed_seconds = qx::utils::now_seconds() - report.start_time;
  report.file_size = qx::utils::file_size(outcome_.path);
  report.duration_us = duration_us;
  report.frame_count = frame_count;
  report_recording_end(report);
}

bool RecordingSession::cancelled_before_start() {
  if (!stop_) return false;
  debug_trace("PALVO::DESKTOP::stopped before the recording began\n");
  release_grab_resources();
  outcome_.cancelled = true;
  return true;
}

bool RecordingSession::open_grab_resources() {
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
  const GrabTarget& target = target_;
  qx::platform::x11::ScreenImage shot;
  cv::Mat picture;
  if (m_hSrcDC->grab(target.x, target.y, target.width, target.height, shot) &&
      m_hMemDC->to_bgra(shot.data, shot.stride, shot.width, shot.height, picture))
    draw_cursor(&picture);
  return true;
}

void RecordingSession::release_grab_resources() {
  m_hSrcDC.reset();
  m_hCursor.reset();
  m_hMemDC.reset();
}

// The error goes to the GUI thread queued: this thread leaves at once and never waits for a
// GUI thread that may be joining it. The outcome keeps it first, for the stop to show.
bool RecordingSession::report_thread_error(int code, const char* trace) {
  outcome_.error_code = code;
  debug_trace("%s", trace);
  if (tell_window(code)) return true;
  debug_trace("PALVO::DESKTOP::the window could not be told of error %d yet\n", code);
  return false;
}

// Posting takes memory: when it has run out, the window has not heard.
bool RecordingSession::tell_window(int code) noexcept {
  try {
    if (listener_.failed) listener_.failed(code);
    return true;
  } catch (...) {
    return false;
  }
}

bool RecordingSession::grab_frame(int x, int y, int width, int height) {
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
  } catch (const std::exception& e) {
    // Counted as a failed grab: a screen that keeps failing ends the recording.
    debug_trace("PALVO::DESKTOP::a grab failed: %s\n", e.what());
    grabbed = false;
  }
  // The engine's clock must not wait for a frame that will not come.
  ready_event_->set();
  return grabbed;
}

void RecordingSession::draw_cursor(cv::Mat* image) {
  CursorIconInfo info;
  if (m_hCursor && m_hCursor->read(info)) draw_screen_cursor(info, target_.x, target_.y, image);
}
