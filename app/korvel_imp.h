#pragma once
// The main window's private record, shared by the files that make up the window: construction
// and tray, settings, recording control and the recording thread.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/cap_rubber_band.h"
#include "app/controlbar.h"
#include "app/cut_screen_dlg.h"
#include "app/korvel.h"
#include "app/magnifierdlg.h"
#include "framework/common/named_event.h"
#include "platform/window_socket.h"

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
  std::string path;  // the file the engine writes (a numbered name when the chosen one was taken)
};

struct HotkeySetting {
  QString text;
  int code = 0;  // virtual-key code
};

struct Korvel::Imp {
  QSystemTrayIcon* tray_icon = nullptr;
  QMenu* tray_menu = nullptr;
  QAction* action_min = nullptr;
  QAction* action_restore = nullptr;
  QAction* action_quit = nullptr;
  QSettings* settings = nullptr;  // lives until the process ends
  CutScreenDlg* cut_screen_dlg = nullptr;
  CapRubberBand* rubber_band = nullptr;
  magnifierdlg* magnifier = nullptr;
  controlbar* control_bar = nullptr;
  QScreen* screen = nullptr;
  QLabel* screenshot_label = nullptr;  // no parent
  QLabel* overlay_label = nullptr;
  QPixmap screenshot;
  QPoint press_point;
  QPoint release_point;
  QPoint drag_offset;
  std::atomic<bool> stop{false};
  bool selecting = false;
  bool dragging = false;
  std::wstring last_file;
  std::wstring last_dir;
  int state = CAPTURE_IDLE;
  QPixmap zoom_pixmap;
  QPixmap band_pixmap;
  std::string begin_sc_text;
  std::string end_sc_text;
  std::shared_ptr<std::thread> capture_thread;

  HotkeySetting begin_key;
  HotkeySetting pause_key;
  HotkeySetting end_key;

  EventHandle grab_event;
  EventHandle ready_event;
  EventHandle pause_event;

  GrabTarget target;
  // Held around every use of the toolkit grab's frame (created and freed by the recording
  // thread, filled by the GUI thread); the recording thread's own grabs never wait on it.
  std::mutex frame_lock;
  RecordingOutcome outcome;
  // Counts recordings, so that a late "recording started" from an earlier one is ignored.
  std::atomic<int> recording_number{0};

  std::unique_ptr<qx::platform::WindowMessageListener> messages;
  QSocketNotifier* message_notifier = nullptr;

  ~Imp() {
    // screenshot_label has no parent: its children (overlay, band, magnifier) go with it.
    delete screenshot_label;
  }
};

// The hotkeys as the settings file gives them: a stored text and code are taken when the text
// is not blank and the code is a key code (1-254); when two hotkeys end up on one key, all three
// return to F9, F10 and F11.
void resolve_hotkeys(HotkeySetting& begin, HotkeySetting& pause, HotkeySetting& end);
// A stored list index, or 0 when it lies outside the list.
int clamp_list_index(int index, int count);
