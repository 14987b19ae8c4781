#include "app/ui_runtime.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

void prepare_ui_runtime() {
  // The grab rectangles come from widget geometry, so one Qt pixel must be one screen pixel.
  QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
  // The resources live in a static library: registering them here also keeps the linker from
  // dropping them.
  Q_INIT_RESOURCE(skin);
  // The qt.conf among the resources names no paths, which makes Qt look for its plugins beside
  // the executable only.
  QCoreApplication::addLibraryPath(QStringLiteral(PALVO_QT_PLUGIN_DIR));
}
