#include "app/ui_runtime.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <memory>

#include "app/modal_close_guard.h"
#include "app/window_place_notices.h"
#include "framework/common/debug_trace.h"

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

}  // namespace

void prepare_ui_runtime() {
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
