#pragma once
// The desktop-wide keyboard hook of the main window: every key press of the X display reaches
// `keyboard_hook_proc` on the GUI thread, without being taken from the program that has the focus.

#include "platform/x11/key_observer.h"

// Starts observing the keys; without the X server's RECORD extension there are no global hotkeys
// (a trace line says so) and the buttons still work.
void install_keyboard_hook();
// Stops observing; presses already on their way are dropped once the main window is gone.
void uninstall_keyboard_hook();
// One key press of the desktop; runs on the GUI thread.
void keyboard_hook_proc(const qx::platform::x11::ObservedPress& press);
