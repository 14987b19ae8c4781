#pragma once
// The console and its stop requests. Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT, the break key), a closed
// terminal (SIGHUP) and a shutdown (SIGTERM) reach a watcher thread through a self-pipe; it calls
// the stored stop callback there and then lets the signal take its usual course, as a handler
// that passes the event on. A stop callback that throws is traced as the watcher's fault, and the
// signal still takes its course.

#include <functional>

namespace qx::utils {

// Console control event codes.
enum ConsoleEvent {
  kCtrlC = 0,
  kCtrlBreak = 1,
  kCtrlClose = 2,
  kCtrlLogoff = 5,
  kCtrlShutdown = 6,
};

// Stores on_stop as the process-wide stop callback, installs the signal watcher and calls run.
// 0 after run returns; an empty run throws std::bad_function_call.
int run_with_console_handler(const std::function<void()>& run, const std::function<void()>& on_stop);
// Calls the stop callback for the five control events above, nothing for others. Always false
// (the event goes on to its default handling).
bool console_ctrl_handler(int event);
// A terminal, when there is one, is already attached here: 0.
int open_console();
int close_console();
// Sets the terminal's title (" Palvo Console Window " for a null or empty title) when standard
// output is a terminal. 0.
int set_console_title(const char* title);

}  // namespace qx::utils
