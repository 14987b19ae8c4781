#include "app/ui_runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/modal_close_guard.h"
#include "app/window_place_notices.h"
#include "framework/common/debug_trace.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"

namespace {

struct WindowManagerMends {
  WindowPlaceNotices place_notices;
  ModalCloseGuard modal_close_guard;
};

std::unique_ptr<WindowManagerMends>& window_manager_mends() {
  static std::unique_ptr<WindowManagerMends> mends;
  return mends;
}

// Called as the application object begins to go, while its X connection is still there: the
// guard may have to let the server go.
void drop_window_manager_mends() { window_manager_mends().reset(); }

// The command line the application object gets: the process's own, then the toolkit's X11
// platform, last so that it wins over a "-platform" before it and over QT_QPA_PLATFORM. The
// toolkit keeps both, and takes its options out, for as long as the object lives.
struct ApplicationArguments {
  int count = 0;
  std::vector<char*> values;
};
ApplicationArguments& application_arguments() {
  static ApplicationArguments arguments;
  return arguments;
}
char g_platform_option[] = "-platform";
char g_x11_platform[] = "xcb";

}  // namespace

// Outside the unnamed namespace: Q_INIT_RESOURCE declares the resources' function where it stands.
static void prepare_ui_runtime() {
  // On a high-DPI screen (a large Xft.dpi, QT_SCALE_FACTOR) the toolkit scales every window with
  // its fonts, so the fixed-size forms keep their texts whole. Its pixels are then not the screen's:
  // what meets X goes through app/screen_pixels.h.
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  // Every window is painted by the raster engine; the toolkit's GLX integration would still load
  // a GL driver at the first window (a software one takes about 50 MB) only to learn what it can do.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  // The resources live in a static library: registering them here also keeps the linker from
  // dropping them.
  Q_INIT_RESOURCE(skin);
  // The qt.conf among the resources names no paths, which makes Qt look for its plugins beside
  // the executable only.
  QCoreApplication::addLibraryPath(QStringLiteral(PALVO_QT_PLUGIN_DIR));
}

bool x_server_answers() {
  if (qx::platform::x11::XDisplay()) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0')
    std::fprintf(stderr,
                 "korvel: DISPLAY is not set; korvel records through X11 and needs an X server (XWayland "
                 "in a Wayland session)\n");
  else
    std::fprintf(stderr, "korvel: no X server answers at DISPLAY=%s; korvel records through X11 and needs one\n",
                 display);
  return false;
}

std::unique_ptr<QApplication> make_ui_application(int argc, char** argv) {
  prepare_ui_runtime();
  ApplicationArguments& arguments = application_arguments();
  arguments.values.assign(argv, argv + argc);
  arguments.values.insert(arguments.values.end(), {g_platform_option, g_x11_platform, nullptr});
  arguments.count = argc + 2;
  auto app = std::make_unique<QApplication>(arguments.count, arguments.values.data());
  // The toolkit has just called setlocale(LC_ALL, "") and connected to X.
  std::setlocale(LC_NUMERIC, "C");
  qx::platform::x11::install_x_error_handler();
  return app;
}

void install_qt_translations() {
  // One per application object, which owns it.
  static QPointer<QTranslator> installed;
  if (installed != nullptr || QCoreApplication::instance() == nullptr) return;
  auto* translator = new QTranslator(QCoreApplication::instance());
  // The qt.conf among the resources points Qt's own folders beside the executable: a copy there
  // comes first, then the folder where this Qt keeps its translations.
  const QString folders[] = {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                             QStringLiteral(PALVO_QT_TRANSLATIONS_DIR)};
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(translator);
      installed = translator;
      return;
    }
  }
  debug_trace("PALVO::UI::qtbase_zh_CN.qm is in neither %s nor %s: Qt's own dialogs stay in English\n",
              qUtf8Printable(folders[0]), qUtf8Printable(folders[1]));
  delete translator;
}

void install_window_manager_mends() {
  if (window_manager_mends() != nullptr || QCoreApplication::instance() == nullptr) return;
  window_manager_mends() = std::make_unique<WindowManagerMends>();
  qAddPostRoutine(&drop_window_manager_mends);
}
