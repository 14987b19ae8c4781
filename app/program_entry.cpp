#include "app/program_entry.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "app/capture_reports.h"
#include "app/korvel.h"
#include "app/ui_runtime.h"
#include "framework/text/command_line.h"
#include "framework/process/console_control.h"
#include "framework/files/data_folders.h"
#include "framework/identity/peer_block.h"
#include "framework/process/single_instance.h"
#include "framework/process/window_message.h"
#include "crash/crash_handler.h"
#include "engine/ffmpeg_log.h"
#include "platform/heap_memory.h"
#include "platform/runtime_folder.h"

// Last: Xlib's macros (Status, None ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// How long a session end waits for the running recording's file to be finished.
constexpr auto kShutdownWait = std::chrono::seconds(30);
// Blocks this large or larger are mapped on their own (heap_memory.h).
constexpr std::size_t kOwnPagesBytes = 1024 * 1024;

// Set once a stop signal takes the close path: the signal then ends the process, not the end of
// the event loop that the close path brings about.
std::atomic<bool> g_ending_by_signal{false};

// Runs the window's close path on the GUI thread and waits for it, so that a SIGTERM or SIGINT
// leaves a finished file behind before the signal ends the process.
void close_for_session_end(QApplication* app) {
  g_ending_by_signal = true;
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

// Tells the user, beside the main window, that the shared runtime folder was passed over (stderr
// already said so) and what that costs.
void show_runtime_folder_notice(QWidget* window) {
  const qx::platform::RuntimeFolderFallback fallback = qx::platform::runtime_folder_fallback();
  if (fallback.folder.empty()) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("PalvoKorvelCapture 提示"),
                              QStringLiteral("运行目录 %1 无法使用（%2），已改用本程序自己的目录 %3。\n"
                                             "同时运行的其他录屏程序将不会被发现。")
                                  .arg(QString::fromStdString(fallback.shared), QString::fromStdString(fallback.reason),
                                       QString::fromStdString(fallback.folder)),
                              QMessageBox::Ok, window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

}  // namespace

int run_until_quit_or_signal(QApplication* app, const std::function<void()>& setup) {
  int result = 0;
  qx::utils::run_with_console_handler(
      [&] {
        if (setup) setup();
        result = app->exec();
        // Returning would end the process with an ordinary exit before the signal's watcher,
        // which clears up after the close path, passes the signal on.
        if (g_ending_by_signal) std::this_thread::sleep_for(kShutdownWait + std::chrono::seconds(10));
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
  // The recording thread talks to the X server on a connection of its own beside Qt's.
  XInitThreads();
  if (!x_server_answers()) return 1;
  if (qx::utils::SingleInstance::instance()->create(qx::utils::get_module_directory(), kInstanceName) != 0) {
    qx::utils::send_to_window(kInstanceName, nullptr, 0, 0, qx::utils::kMsgBringToFront, 0);
    return -1;
  }
  // Blocks left by runs of ours that were killed: nobody else removes them.
  qx::common::remove_stale_peer_blocks();
  report_boot_origin(boot_origin_of(argc, argv));

  send_ffmpeg_log_to_trace();
  // A picture (3 MB at 1920x1080), the encoder's frames and the sound buffers get pages of their
  // own: a stopped recording gives them back to the system instead of leaving them in the heap.
  qx::platform::map_blocks_from(kOwnPagesBytes);
  std::unique_ptr<QApplication> app = make_ui_application(argc, argv);
  install_qt_translations();
  install_window_manager_mends();
  std::unique_ptr<Korvel> window;
  const int result = run_until_quit_or_signal(app.get(), [&window] {
    window = std::make_unique<Korvel>();
    window->show();
    show_runtime_folder_notice(window.get());
  });
  window.reset();
  app.reset();
  return result;
}
