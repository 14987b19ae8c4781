#pragma once
// What the process sets up around its QApplication: before it, the toolkit's X11 platform, its
// high-DPI scaling (its pixels then differ from the screen's: app/screen_pixels.h) and the
// compiled-in skin resources; right after it, the C library's numbers and our X error handler;
// later, Qt's own texts speak the window's language and the toolkit's window handling is mended for
// a window manager.

#include <memory>

class QApplication;

// Whether an X server answers where DISPLAY says; when none does, says so in one line on stderr
// (the toolkit's X11 platform would abort the process).
bool x_server_answers();

// The process's application object, on the toolkit's X11 platform whatever the environment or the
// command line names (the screen is grabbed, keys observed and windows placed through X; in a
// Wayland session that is XWayland's server). The toolkit gives the C library the user's locale
// for the whole process: its numbers (printf, strtod in every library: FFmpeg's option texts,
// x264's settings stored in each file, the trace) are put back to the C locale, while what the
// user reads follows QLocale. Our X error handler replaces the one the toolkit set as it
// connected, which swallows every error. `argv` outlives the object. Needs an X server.
std::unique_ptr<QApplication> make_ui_application(int argc, char** argv);

// Qt's own dialogs and messages (the folder and file choosers' buttons, labels and menus) in
// Chinese like the rest of the window, whatever the process locale says. Needs the application
// object; without the translation files installed they stay in English (the trace says so).
void install_qt_translations();

// The mends of the toolkit's window handling under a window manager (app/window_place_notices.h,
// app/modal_close_guard.h) for every window of the application, whenever it is shown: one pair
// per application object, living as long as it. Needs the application object.
void install_window_manager_mends();
