#pragma once
// One recording of the screen, from its start to its finished file: the grab thread, the screen
// grabber, the picture converter and the cursor. The main window holds one and keeps only its
// windows and the recording's state.
//
// The path of a recording:
//   - the control bar's start button (app/controlbar.cpp) emits the main window's
//     sig_begin_capture; Korvel::slot_begin_area_capture (app/korvel_recording.cpp) checks the
//     folder and the area, fixes the target and calls start() here (app/recording_session.cpp);
//   - the grab thread opens the screen (platform/x11/screen_grabber.h) and the cursor
//     (platform/x11/xfixes_cursor.h), sets up the engine's file (engine/encoder_output.cpp) and
//     starts its frame clock (engine/encoder_clock.cpp) and its encoder thread
//     (engine/encoder_thread.cpp);
//   - each tick the clock sets the grab event; this thread grabs the rectangle, draws the cursor
//     (engine/cursor_drawing.h), converts it to YUV (engine/frame_conversion.h) and hands it
//     over with CEncoder::push_frame, which sets the ready event; the clock queues the frame;
//   - the encoder thread encodes the queued frames and the mixed sound (engine/audio_mixer.h) and
//     writes them through engine/output_file.h to the file;
//   - stop() (from Korvel::slot_stop_capture) asks this thread to stop and joins it; the thread's
//     CEncoder::stop finishes the file first.
// A fault on the way (an error code of the thread, the engine's early end, an exception of any
// of the recording's threads) reaches the window's red bar, which stops the recording as the stop
// button does. engine/README.md tells the whole path and every thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

#include "app/recording_choices.h"
#include "engine/frame_conversion.h"
#include "framework/common/named_event.h"

struct RecordingReport;

namespace qx::platform::x11 {
class ScreenGrabber;
class XfixesCursorReader;
}  // namespace qx::platform::x11

// What a recording grabs and writes, fixed on the GUI thread when it starts: the frame may move
// while the recording runs, and the thread never reads a widget.
struct GrabTarget {
  int x = 0;  // screen position of the capture rectangle (inside the frame's border)
  int y = 0;
  int width = 0;
  int height = 0;
  std::string path;  // the output file, UTF-8
};

// How the recording thread ended; read by the GUI thread after the join.
struct RecordingOutcome {
  int error_code = 0;   // an error already shown through the error bar
  int write_error = 0;  // the engine's write failure once the file was finished
  bool finished = false;  // the engine finished a file
  bool sound_interrupted = false;  // part of the file's sound is silence: a source was cut off
  bool cancelled = false;  // stopped before its first picture: no file, and nothing went wrong
  std::string path;  // the file the engine writes (a numbered name when the chosen one was taken)
};

class RecordingSession {
 public:
  // What the grab thread tells the window. Each is called on the grab thread and only posts to
  // the GUI thread: the thread never waits for a GUI thread that may be joining it.
  struct Listener {
    std::function<void()> started;                 // frames can flow: the clock may count
    std::function<void(bool cut)> sound_notice;    // the sound is cut off now, or back
    std::function<void(int code)> failed;          // a CaptureError for the red bar
    // The engine ended the recording by itself (its file cannot grow): its write error. Called
    // on the engine's encoder thread.
    std::function<void(int write_error)> ended_early;
  };

  // Creates the capture events (engine/capture_events.h) with their reset modes, the pause gate
  // open; made before anything else opens them.
  RecordingSession();
  // A recording still running ends here with its file finished.
  ~RecordingSession();
  RecordingSession(const RecordingSession&) = delete;
  RecordingSession& operator=(const RecordingSession&) = delete;

  // A grab thread exists: from start until stop has joined it.
  bool running() const { return capture_thread_ != nullptr; }

  // Starts the grab thread on `target` and wires the engine's word to `listener`; the outcome
  // begins afresh. Only while none runs.
  void start(const GrabTarget& target, const SettingData& setting, Listener listener);
  // Closes the pause gate and tells the engine; opens it again.
  void pause();
  void resume();
  // Asks the thread to stop without waiting.
  void ask_stop() { stop_ = true; }
  // Wakes a paused thread, asks it to stop and waits until its file is finished. true when a
  // thread was joined; outcome() is then final.
  bool stop();
  const RecordingOutcome& outcome() const { return outcome_; }

  // The hotkeys' texts for the recording's report, when a hotkey began or ended it.
  void set_begin_hotkey_text(std::string text) { begin_sc_text_ = std::move(text); }
  void set_end_hotkey_text(std::string text) { end_sc_text_ = std::move(text); }

  // Test hook: the grab thread throws after its next grab, as a fault of its own would. false
  // in the product.
  void set_test_grab_fault(bool on) { test_grab_fault_ = on; }

  // The grab thread's body, which start() runs, and one grab of the target's rectangle (false
  // when the screen could not be read; the frame then holds black and the cursor).
  void grab_area_thread(SettingData settingData);
  bool grab_frame(int x, int y, int width, int height);

 private:
  void record(const SettingData& settingData);
  // A stop asked for before the engine opened the file: nothing is recorded and nothing failed.
  bool cancelled_before_start();
  void report_end(RecordingReport& report, int64_t duration_us, int frame_count);
  // After an exception: a file finished with what it took, then the red bar.
  void end_on_fault();
  bool open_grab_resources();
  void release_grab_resources();
  void draw_cursor(cv::Mat* image);
  // Keeps `code` in the outcome, traces `trace` and tells the window; false when the window could
  // not be told (memory running out as it posts).
  bool report_thread_error(int code, const char* trace);
  bool tell_window(int code) noexcept;

  EventHandle grab_event_;
  EventHandle ready_event_;
  EventHandle pause_event_;

  GrabTarget target_;
  Listener listener_;
  RecordingOutcome outcome_;
  std::shared_ptr<std::thread> capture_thread_;
  std::atomic<bool> stop_{false};
  bool encoder_started_ = false;  // the grab thread's: the engine runs and must be stopped
  std::string begin_sc_text_;
  std::string end_sc_text_;
  std::atomic<bool> test_grab_fault_{false};

  std::unique_ptr<qx::platform::x11::ScreenGrabber> m_hSrcDC;  // the screen, on the recording thread's connection
  std::unique_ptr<ScreenPictureConverter> m_hMemDC;             // grabbed pictures as BGRA rows
  std::unique_ptr<qx::platform::x11::XfixesCursorReader> m_hCursor;
};
