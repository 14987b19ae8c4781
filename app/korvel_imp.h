#pragma once
// The main window's private record, shared by the files that make up the window: construction
// and tray, settings and recording control. The recording itself is app/recording_session.h.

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
#include <string>
#include <vector>

#include "app/cap_rubber_band.h"
#include "app/controlbar.h"
#include "app/cut_screen_dlg.h"
#include "app/frameless_window.h"
#include "app/korvel.h"
#include "app/magnifierdlg.h"
#include "app/recording_session.h"
#include "platform/window_socket.h"

// The tray's pictures: nothing being recorded, and a recording running.
inline constexpr char kIdleIcon[] = ":/Korvel/skin/右下角2.png";
inline constexpr char kRecordingIcon[] = ":/Korvel/skin/右下角.png";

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
  bool selecting = false;
  WindowDrag drag;
  ShadowMargin* shadow_margin = nullptr;  // the window's child
  std::wstring last_file;
  std::wstring last_dir;
  int state = CAPTURE_IDLE;
  // The info bar says why the output folder cannot be used (it is missing, takes no file or is
  // full): a good folder chosen puts it away.
  bool folder_error_shown = false;
  QPixmap zoom_pixmap;
  QPixmap band_pixmap;
  // The X screen as the last selection found it, in its own pixels: the whole of it, its
  // monitors, and the pointer over it; and the band's rectangle, which a click or the drag picks.
  QRect whole_screen;
  std::vector<QRect> monitors;
  QPoint pointer;
  QRect band_area;

  HotkeySetting begin_key;
  HotkeySetting pause_key;
  HotkeySetting end_key;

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
