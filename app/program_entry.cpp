#include "app/program_entry.h"

#include <QApplication>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "app/capture_reports.h"
#include "app/korvel.h"
#include "app/ui_runtime.h"
#include "framework/utils/command_line.h"
#include "framework/utils/console_control.h"
#include "framework/utils/data_folders.h"
#include "framework/utils/single_instance.h"
#include "framework/utils/window_message.h"
#include "crash/crash_handler.h"

// Last: Xlib's macros (Status, None ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace {

constexpr char kInstanceName[] = "PalvoKorvelCapture";
// How long a session end waits for the running recording's file to be finished.
constexpr auto kShutdownWait = std::chrono::seconds(30);

// Runs the window's close path on the GUI thread and waits for it, so that a SIGTERM or SIGINT
// leaves a finished file behind before the signal ends the process.
void close_for_session_end(QApplication* app) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  QMetaObject::invokeMethod(
      app,
      [done] {
        if (g_main_window != nullptr) g_main_window->close_and_quit();
        done->set_value();
      },
      Qt::QueuedConnection);
  finished.wait_for(kShutdownWait);
}

}  // namespace

int run_until_quit_or_signal(QApplication* app, const std::function<void()>& setup) {
  int result = 0;
  qx::utils::run_with_console_handler(
      [&] {
        if (setup) setup();
        result = app->exec();
      },
      [app] { close_for_session_end(app); });
  return result;
}

bool is_crash_report_command_line(int argc, char** argv) {
  return argc == 6 && std::strcmp(argv[1], "--crash-report") == 0;
}

std::string boot_origin_of(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    std::string value;
    if (argv[i] != nullptr && qx::utils::find_option_value(argv[i], "--boot-origin", "--", value) && !value.empty())
      return value;
  }
  return "Korvel";
}

int run_korvel(int argc, char** argv) {
  // Nothing of the recorder starts in the reporter's role.
  if (is_crash_report_command_line(argc, argv)) {
    CCatchException::instance()->report_crash(argv[3], argv[5], false);
    return -1;
  }
  if (qx::utils::SingleInstance::instance()->create(qx::utils::get_module_directory(), kInstanceName) != 0) {
    qx::utils::send_to_window(kInstanceName, nullptr, 0, 0, qx::utils::kMsgBringToFront, 0);
    return -1;
  }
  report_boot_origin(boot_origin_of(argc, argv));

  // The recording thread talks to the X server on a connection of its own beside Qt's.
  XInitThreads();
  prepare_ui_runtime();
  auto app = std::make_unique<QApplication>(argc, argv);
  std::unique_ptr<Korvel> window;
  const int result = run_until_quit_or_signal(app.get(), [&window] {
    window = std::make_unique<Korvel>();
    window->show();
  });
  window.reset();
  app.reset();
  return result;
}
