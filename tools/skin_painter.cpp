// Draws the skin pictures of the user interface and writes, into the folder given as the only
// argument, every picture under an ASCII file name, the Qt configuration file and the resource
// list "skin.qrc" that maps the ASCII names to the resource paths the widgets use. Running it
// again rewrites the same bytes, so the build only reacts to real changes.
//
// Button pictures are strips of three equal cells (normal, hover, pressed) that style sheets cut
// apart with border-image slices; the cells differ in background and glyph colour. A picture
// whose name is a word (the title, the dialog's buttons, the big record button) carries that word
// as text, in a font with Chinese glyphs; the painter refuses to run where there is none, rather
// than paint empty boxes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

enum class Cells { One, ThreeAcross, ThreeDown };

enum class Glyph {
  None, Stop, Pause, Play, Check, Cross, Plus, Minus, Question, Folder, Upload, Record, SelectArea,
  Bubble, Triangle, Dot, Mark
};

struct Look {
  QColor background;  // normal cell; hover is lighter, pressed darker
  QColor ink;
};

struct Picture {
  const char* file;       // name on disk, ASCII
  const char* resource;   // name under the skin prefix
  int width;
  int height;
  Cells cells;
  Glyph glyph;
  Look look;
  const char* label = nullptr;  // UTF-8 text beside the glyph (or alone)
  int label_pixels = 0;         // its size; 0: as large as fits
};

const QColor kClear(0, 0, 0, 0);
const Look kTitle{kClear, QColor(120, 120, 120)};
const Look kBar{QColor(0, 0, 0, 178), QColor(255, 255, 255)};
const Look kPanel{QColor(246, 246, 246), QColor(63, 167, 255)};
const Look kInfo{kClear, QColor(255, 255, 255)};
const Look kDialog{QColor(63, 167, 255), QColor(255, 255, 255)};
// A dialog's button says its word as large as the dialog's other texts: Qt's default 9 points
// at 96 dots per inch.
constexpr int kDialogTextPixels = 12;

const Picture kPictures[] = {
    {"stop.png", "停止.png", 48, 144, Cells::ThreeDown, Glyph::Stop, kBar},
    {"new_record.png", "新建录制.png", 48, 144, Cells::ThreeDown, Glyph::Plus, kBar},
    {"start_record.png", "开始录制.png", 289, 210, Cells::ThreeDown, Glyph::Record, kPanel, "开始录制"},
    {"logo.png", "LOGO.png", 119, 19, Cells::One, Glyph::Mark, {kClear, QColor(40, 40, 40)}, "Vistrel"},
    {"minimize.png", "最小化.png", 36, 12, Cells::ThreeAcross, Glyph::Minus, kTitle},
    {"folder_small.png", "文件夹(小).png", 48, 144, Cells::ThreeDown, Glyph::Folder, kBar},
    {"continue_record.png", "继续录制.png", 48, 144, Cells::ThreeDown, Glyph::Play, kBar},
    {"help.png", "帮助.png", 36, 14, Cells::ThreeAcross, Glyph::Question, kTitle},
    {"info_delete.png", "info_删除.png", 21, 63, Cells::ThreeDown, Glyph::Cross, kInfo},
    {"tray_idle.png", "右下角2.png", 16, 16, Cells::One, Glyph::Dot, {kClear, QColor(63, 167, 255)}},
    {"pause.png", "暂停.png", 48, 144, Cells::ThreeDown, Glyph::Pause, kBar},
    {"submit_button.png", "提交按钮.png", 86, 90, Cells::ThreeDown, Glyph::None, kDialog, "提交", kDialogTextPixels},
    {"feedback_logo.png", "问题反馈LOGO.png", 121, 19, Cells::One, Glyph::Mark, {kClear, QColor(63, 167, 255)},
     "问题反馈"},
    {"triangle.png", "三角.png", 10, 8, Cells::One, Glyph::Triangle, {kClear, QColor(178, 178, 178)}},
    {"upload_dir.png", "上传2.png", 60, 210, Cells::ThreeDown, Glyph::Upload, kPanel},
    {"close.png", "关闭.png", 36, 12, Cells::ThreeAcross, Glyph::Cross, kTitle},
    {"cancel_button.png", "取消按钮.png", 86, 90, Cells::ThreeDown, Glyph::None,
     {QColor(150, 150, 150), QColor(255, 255, 255)}, "取消", kDialogTextPixels},
    {"tray_recording.png", "右下角.png", 16, 16, Cells::One, Glyph::Dot, {kClear, QColor(255, 0, 0)}},
    {"select_record.png", "选取录制.png", 245, 210, Cells::ThreeDown, Glyph::SelectArea, kPanel, "选取录制"},
    {"confirm_area.png", "确定选区.png", 48, 144, Cells::ThreeDown, Glyph::Check, kBar},
    {"open_folder.png", "打开文件夹.png", 60, 210, Cells::ThreeDown, Glyph::Folder, kPanel},
    {"feedback.png", "反馈问题.png", 57, 16, Cells::ThreeAcross, Glyph::Bubble, kTitle},
    {"cancel_record.png", "取消录制.png", 48, 144, Cells::ThreeDown, Glyph::Cross, kBar},
    {"folder.png", "文件夹.png", 77, 210, Cells::ThreeDown, Glyph::Folder, kPanel},
    {"upload.png", "上传.png", 21, 63, Cells::ThreeDown, Glyph::Upload, kInfo},
    {"info_play.png", "info_播放.png", 21, 63, Cells::ThreeDown, Glyph::Play, kInfo},
};

// Qt reads this from the resources at start; the two lines are separated by CR LF and the
// second has no line end.
const char kQtConf[] = "[platforms]\r\nWindowsArguments= dpiawareness=0";

// state 0 normal, 1 hover, 2 pressed
QColor cell_background(const Look& look, int state) {
  if (look.background.alpha() == 0) {
    static const QColor kShades[] = {QColor(0, 0, 0, 0), QColor(0, 0, 0, 40), QColor(0, 0, 0, 90)};
    return kShades[state];
  }
  if (state == 1) {
    // a quarter of the way to white, which also lifts black
    const QColor& b = look.background;
    return QColor(b.red() + (255 - b.red()) / 4, b.green() + (255 - b.green()) / 4, b.blue() + (255 - b.blue()) / 4,
                  b.alpha());
  }
  if (state == 2) return look.background.darker(140);
  return look.background;
}

QColor cell_ink(const Look& look, int state) {
  if (state == 1) return look.ink.value() > 200 ? look.ink : look.ink.darker(160);
  if (state == 2) return look.ink.darker(130);
  return look.ink;
}

void draw_glyph(QPainter& p, Glyph glyph, const QRectF& cell, const QColor& ink) {
  const qreal side = qMin(cell.width(), cell.height());
  const QPointF c = cell.center();
  // the glyph box: a centred square a little smaller than the cell
  const qreal g = side >= 24 ? side * 0.45 : side - 2;
  const QRectF box(c.x() - g / 2, c.y() - g / 2, g, g);
  const qreal line = qMax<qreal>(1.5, g / 8);
  QPen pen(ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::Stop:
      p.fillRect(box.adjusted(g * 0.15, g * 0.15, -g * 0.15, -g * 0.15), ink);
      break;
    case Glyph::Pause: {
      const qreal w = g * 0.25;
      p.fillRect(QRectF(box.left() + g * 0.15, box.top(), w, g), ink);
      p.fillRect(QRectF(box.right() - g * 0.15 - w, box.top(), w, g), ink);
      break;
    }
    case Glyph::Play: {
      QPolygonF tri;
      tri << QPointF(box.left() + g * 0.15, box.top()) << QPointF(box.right(), c.y())
          << QPointF(box.left() + g * 0.15, box.bottom());
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(tri);
      break;
    }
    case Glyph::Check: {
      QPainterPath path;
      path.moveTo(box.left(), c.y());
      path.lineTo(box.left() + g * 0.38, box.bottom() - g * 0.12);
      path.lineTo(box.right(), box.top() + g * 0.12);
      p.drawPath(path);
      break;
    }
    case Glyph::Cross:
      p.drawLine(box.topLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomLeft());
      break;
    case Glyph::Plus:
      p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
      p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
      break;
    case Glyph::Minus:
      p.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
      break;
    case Glyph::Question: {
      QPainterPath path;
      path.moveTo(box.left() + g * 0.2, box.top() + g * 0.3);
      path.quadTo(box.left() + g * 0.2, box.top(), c.x(), box.top());
      path.quadTo(box.right() - g * 0.2, box.top(), box.right() - g * 0.2, box.top() + g * 0.3);
      path.quadTo(box.right() - g * 0.2, c.y(), c.x(), c.y() + g * 0.1);
      path.lineTo(c.x(), c.y() + g * 0.25);
      p.drawPath(path);
      p.drawPoint(QPointF(c.x(), box.bottom()));
      break;
    }
    case Glyph::Folder: {
      QPainterPath path;
      path.moveTo(box.left(), box.top() + g * 0.15);
      path.lineTo(box.left() + g * 0.4, box.top() + g * 0.15);
      path.lineTo(box.left() + g * 0.5, box.top() + g * 0.3);
      path.lineTo(box.right(), box.top() + g * 0.3);
      path.lineTo(box.right(), box.bottom() - g * 0.1);
      path.lineTo(box.left(), box.bottom() - g * 0.1);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case Glyph::Upload:
      p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom() - g * 0.2));
      p.drawLine(QPointF(c.x(), box.top()), QPointF(box.left() + g * 0.15, box.top() + g * 0.35));
      p.drawLine(QPointF(c.x(), box.top()), QPointF(box.right() - g * 0.15, box.top() + g * 0.35));
      p.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
      break;
    case Glyph::Record:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(box);
      break;
    case Glyph::SelectArea: {
      const QRectF frame(cell.left() + cell.width() * 0.15, cell.top() + cell.height() * 0.2, cell.width() * 0.7,
                         cell.height() * 0.6);
      QPen dashed(ink, 2, Qt::DashLine);
      p.setPen(dashed);
      p.drawRect(frame);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(frame.center(), frame.height() * 0.22, frame.height() * 0.22);
      break;
    }
    case Glyph::Bubble: {
      const QRectF body(box.left(), box.top(), g, g * 0.75);
      p.drawRoundedRect(body, g * 0.2, g * 0.2);
      p.drawLine(QPointF(box.left() + g * 0.3, body.bottom()), QPointF(box.left() + g * 0.2, box.bottom()));
      break;
    }
    case Glyph::Triangle: {
      QPolygonF tri;
      tri << cell.topLeft() + QPointF(1, 1) << cell.topRight() + QPointF(-1, 1)
          << QPointF(c.x(), cell.bottom() - 1);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(tri);
      break;
    }
    case Glyph::Dot:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(cell.adjusted(2, 2, -2, -2));
      break;
    case Glyph::Mark:
      // the red record mark in front of a title
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 60, 60));
      p.drawEllipse(QRectF(c.x() - side / 2 + 1, c.y() - side / 2 + 1, side - 2, side - 2));
      break;
    case Glyph::None:
      break;
  }
}

// The family the labels are written in: the first one that has every character of every label.
QString label_family() {
  QString all;
  for (const Picture& pic : kPictures)
    if (pic.label != nullptr) all += QString::fromUtf8(pic.label);
  const QFontDatabase fonts;
  QStringList families = fonts.families(QFontDatabase::SimplifiedChinese);
  families.prepend(QStringLiteral("WenQuanYi Zen Hei"));
  for (const QString& family : families) {
    const QFontMetricsF metrics{QFont(family)};
    bool complete = fonts.hasFamily(family);
    for (int i = 0; complete && i < all.size(); ++i) complete = all[i].isSpace() || metrics.inFont(all[i]);
    if (complete) return family;
  }
  return QString();
}

// The label at its given size, else as large as fits the box (a title fills most of its strip, a
// button's word less), after a title's mark, else centred.
void draw_label(QPainter& p, const QString& label, int label_pixels, const QRectF& box, const QColor& ink,
                const QString& family, bool title) {
  QFont font(family);
  const qreal share = box.height() < 40 ? 0.75 : 0.4;
  font.setPixelSize(label_pixels > 0 ? label_pixels : 6);
  for (int pixels = static_cast<int>(box.height() * share); label_pixels == 0 && pixels >= 6; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetricsF(font).horizontalAdvance(label) <= box.width() * 0.9) break;
  }
  // On whole pixels: crisper strokes than a position between two.
  const QFontMetricsF metrics(font);
  const qreal left = title ? box.left() : box.left() + (box.width() - metrics.horizontalAdvance(label)) / 2;
  const qreal baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  p.setFont(font);
  p.setPen(ink);
  p.drawText(QPointF(std::round(left), std::round(baseline)), label);
}

QImage draw_picture(const Picture& pic, const QString& family) {
  QImage image(pic.width, pic.height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int count = pic.cells == Cells::One ? 1 : 3;
  for (int state = 0; state < count; ++state) {
    QRectF cell(0, 0, pic.width, pic.height);
    if (pic.cells == Cells::ThreeAcross) cell = QRectF(state * pic.width / 3.0, 0, pic.width / 3.0, pic.height);
    if (pic.cells == Cells::ThreeDown) cell = QRectF(0, state * pic.height / 3.0, pic.width, pic.height / 3.0);
    p.fillRect(cell, cell_background(pic.look, state));
    const QColor ink = cell_ink(pic.look, state);
    if (pic.label == nullptr) {
      draw_glyph(p, pic.glyph, cell, ink);
      continue;
    }
    // A glyph takes a square at the left, the label the rest.
    QRectF text_box = cell;
    if (pic.glyph != Glyph::None) {
      const qreal side = cell.height() >= 40 ? cell.height() * 0.8 : cell.height();
      const QRectF glyph_box(cell.left() + (cell.height() - side) / 2, cell.top() + (cell.height() - side) / 2, side,
                             side);
      draw_glyph(p, pic.glyph, glyph_box, ink);
      text_box.setLeft(glyph_box.right() + 3);
    }
    draw_label(p, QString::fromUtf8(pic.label), pic.label_pixels, text_box, ink, family, pic.glyph == Glyph::Mark);
  }
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Writes only when the bytes differ, so unchanged outputs keep their time stamps.
bool write_if_changed(const QString& path, const QByteArray& bytes) {
  QFile old(path);
  if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
  old.close();
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return out.write(bytes) == bytes.size() && out.flush();
}

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray resource_list() {
  QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/qt/etc\">\n"
                   "  <file alias=\"qt.conf\">qt.conf</file>\n</qresource>\n"
                   "<qresource prefix=\"/Korvel/skin\">\n";
  for (const Picture& pic : kPictures) {
    qrc += "  <file alias=\"" + QByteArray(pic.resource) + "\">" + pic.file + "</file>\n";
  }
  qrc += "</qresource>\n</RCC>\n";
  return qrc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_painter <output folder>\n");
    return 2;
  }
  // Text needs the font database, which needs an application; no screen is used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt notes a missing runtime folder, which painting never uses.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!message.startsWith(QLatin1String("QStandardPaths:"))) std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) std::abort();
  });
  QGuiApplication application(argc, argv);
  const QString family = label_family();
  if (family.isEmpty()) {
    std::fprintf(stderr, "skin_painter: no font has the labels' Chinese characters (install fonts-wqy-zenhei)\n");
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "skin_painter: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = write_if_changed(folder + "/qt.conf", QByteArray(kQtConf));
  for (const Picture& pic : kPictures) {
    const QByteArray bytes = png_bytes(draw_picture(pic, family));
    if (bytes.isEmpty() || !write_if_changed(folder + "/" + pic.file, bytes)) {
      std::fprintf(stderr, "skin_painter: cannot write %s\n", pic.file);
      ok = false;
    }
  }
  ok = write_if_changed(folder + "/skin.qrc", resource_list()) && ok;
  return ok ? 0 : 1;
}
