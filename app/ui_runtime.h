#pragma once
// What the process sets up around its QApplication: before it, the toolkit's high-DPI scaling
// (its pixels then differ from the screen's: app/screen_pixels.h) and the compiled-in skin
// resources are registered; after it, Qt's own texts speak the window's language and the toolkit's
// window handling is mended for a window manager.

void prepare_ui_runtime();

// Qt's own dialogs and messages (the folder and file choosers' buttons, labels and menus) in
// Chinese like the rest of the window, whatever the process locale says. Needs the application
// object; without the translation files installed they stay in English (the trace says so).
void install_qt_translations();

// The mends of the toolkit's window handling under a window manager (app/window_place_notices.h,
// app/modal_close_guard.h) for every window of the application, whenever it is shown: one pair
// per application object, living as long as it. Needs the application object.
void install_window_manager_mends();
