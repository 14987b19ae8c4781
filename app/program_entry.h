#pragma once
// The program's two roles: the recorder (one instance per user session) and the crash reporter
// that the crash handler starts after a crash.

#include <functional>
#include <string>

// Exactly the crash handler's relaunch: program, "--crash-report", "--pid=", tag,
// "--crashinfo=", crash information.
bool is_crash_report_command_line(int argc, char** argv);
// The value after "--boot-origin" in the first argument that has one; "Korvel" when none does.
std::string boot_origin_of(int argc, char** argv);

class QApplication;

// Runs `setup` (which builds the main window), then the application's event loop; a SIGTERM,
// SIGINT, SIGHUP or SIGQUIT from the start of `setup` on first takes the main window's close
// path (a recording is finished and saved), then ends the process as the signal would. The
// loop's result.
int run_until_quit_or_signal(QApplication* app, const std::function<void()>& setup = {});

// The whole program: -1 in reporter mode and when another instance runs, 1 when no X server
// answers, else the event loop's result.
int run_korvel(int argc, char** argv);
