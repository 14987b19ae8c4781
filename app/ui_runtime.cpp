#include "app/ui_runtime.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

void prepare_ui_runtime() {
  // The grab rectangles come from widget geometry, so one Qt pixel must be one screen pixel.
  QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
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
