#include "app/skin_style.h"

QString skin_path(const QString& picture) { return QStringLiteral(":/Korvel/skin/") + picture; }

namespace {

// Slices are top, right, bottom, left; `index` picks the cell (0 normal, 1 hover, 2 pressed).
QString slices(StripCells cells, int cell, int index) {
  const int before = index * cell;
  const int after = (2 - index) * cell;
  if (cells == StripCells::Across) return QStringLiteral("0 %1 0 %2").arg(after).arg(before);
  return QStringLiteral("%1 0 %2 0").arg(before).arg(after);
}

}  // namespace

QString image_button_style(const QString& name, const QString& picture, StripCells cells, int cell,
                           bool transparent_background) {
  const QString selector = QStringLiteral("QPushButton#") + name;
  const QString url = QStringLiteral("url(") + skin_path(picture) + QStringLiteral(")");
  QString sheet = selector + QStringLiteral("{border:none; padding:0; ");
  if (transparent_background) sheet += QStringLiteral("background-color: transparent; ");
  sheet += QStringLiteral("border-image: %1 %2 no-repeat;}\n").arg(url, slices(cells, cell, 0));
  sheet += selector + QStringLiteral(":hover{border-image: %1 %2 no-repeat;}\n").arg(url, slices(cells, cell, 1));
  sheet += selector + QStringLiteral(":pressed{border-image: %1 %2 no-repeat;}").arg(url, slices(cells, cell, 2));
  return sheet;
}

QString tool_tip_rule() {
  return QStringLiteral("\nQToolTip{color: rgb(0, 0, 0); background-color: rgb(255, 255, 220); "
                        "border: 1px solid rgb(0, 0, 0); padding: 2px;}");
}
