#include "framework/process/console_control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "framework/system/guarded_thread.h"
#include "platform/process_end.h"

namespace qx::utils {
namespace {

struct SignalEvent {
  int signal;
  int event;
};
constexpr SignalEvent kSignals[] = {
    {SIGINT, kCtrlC}, {SIGQUIT, kCtrlBreak}, {SIGHUP, kCtrlClose}, {SIGTERM, kCtrlShutdown}};

std::mutex g_callback_lock;
std::function<void()>& stop_callback() {
  static auto* callback = new std::function<void()>();  // called from the watcher until exit
  return *callback;
}

int g_pipe[2] = {-1, -1};

void on_signal(int signal) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// The watcher's thread, in trace lines.
constexpr char kWatcherName[] = "SignalWatcher";

// Calls the stop callback, then lets the signal take its default action, as the next handler
// would do. A fault of the callback or of the clean-up is traced and the signal still goes on:
// the stop that was asked for happens.
void pass_on(const SignalEvent& s) {
  bool handled = false;
  run_guarded(kWatcherName, [&] { handled = console_ctrl_handler(s.event); });
  if (handled) return;
  // The default action skips the exit handlers, so what they would remove is removed here.
  run_guarded(kWatcherName, qx::platform::run_process_end_work);
  ::signal(s.signal, SIG_DFL);
  ::raise(s.signal);
}

void watch_signals() {
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (const SignalEvent& s : kSignals)
      if (s.signal == byte) pass_on(s);
  }
}

bool install_watcher() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
    for (const SignalEvent& s : kSignals) {
      struct sigaction action {};
      action.sa_handler = on_signal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      if (::sigaction(s.signal, &action, nullptr) != 0) return;
    }
    start_guarded_thread(kWatcherName, watch_signals).detach();
    installed = true;
  });
  return installed;
}

}  // namespace

int run_with_console_handler(const std::function<void()>& run, const std::function<void()>& on_stop) {
  {
    std::lock_guard<std::mutex> guard(g_callback_lock);
    stop_callback() = on_stop;
  }
  if (!install_watcher()) std::fputs("\n -- ERROR: Could not install Control Handler\n", stderr);
  run();
  return 0;
}

bool console_ctrl_handler(int event) {
  switch (event) {
    case kCtrlC:
    case kCtrlBreak:
    case kCtrlClose:
    case kCtrlLogoff:
    case kCtrlShutdown: {
      std::function<void()> callback;
      {
        std::lock_guard<std::mutex> guard(g_callback_lock);
        callback = stop_callback();
      }
      if (callback) callback();
      break;
    }
    default:
      break;
  }
  return false;
}

int open_console() { return 0; }

int close_console() { return 0; }

int set_console_title(const char* title) {
  std::string text = title != nullptr && title[0] != '\0' ? title : " Palvo Console Window ";
  if (::isatty(STDOUT_FILENO) == 1) {
    // Control characters in the title would end the escape sequence early.
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    std::string sequence = "\033]0;" + text + "\007";
    (void)!::write(STDOUT_FILENO, sequence.data(), sequence.size());
  }
  return 0;
}

}  // namespace qx::utils
