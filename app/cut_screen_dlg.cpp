#include "app/cut_screen_dlg.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/x11/compositing.h"
#include "platform/x11/x_display.h"

namespace {

constexpr int kBorderWidth = 8;  // centred on the edge: the outer 4 pixels show
constexpr int kVisibleBorder = kBorderWidth / 2;
constexpr int kMinimumWidth = 128;
constexpr int kMinimumHeight = 96;

Qt::CursorShape zone_cursor(FrameZone zone) {
  switch (zone) {
    case FrameZone::Left:
    case FrameZone::Right:
      return Qt::SizeHorCursor;
    case FrameZone::Top:
    case FrameZone::Bottom:
      return Qt::SizeVerCursor;
    case FrameZone::TopLeft:
    case FrameZone::BottomRight:
      return Qt::SizeFDiagCursor;
    case FrameZone::TopRight:
    case FrameZone::BottomLeft:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::SizeAllCursor;
  }
}

bool is_resize_zone(FrameZone zone) { return zone != FrameZone::Nowhere && zone != FrameZone::Client; }

}  // namespace

struct CutScreenDlg::Imp {
  QColor border_color;
  QPixmap backdrop;  // shown inside while editable; empty where a compositing manager runs
  QPoint backdrop_origin;
};

CutScreenDlg::CutScreenDlg(QWidget* parent) : QWidget(parent), imp_(std::make_shared<Imp>()) { init(); }

void CutScreenDlg::init() {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(1, 1, 1, 1);
  setMouseTracking(true);
  set_editable(true);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screen_width = screen->geometry().width();
    screen_height = screen->geometry().height();
  }
  setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void CutScreenDlg::set_border_color(const QColor& color) {
  imp_->border_color = color;
  update();
}

void CutScreenDlg::set_backdrop(const QPixmap& picture, QPoint origin) {
  qx::platform::x11::XDisplay display;
  const bool composited = display && qx::platform::x11::compositing_manager_running(display.get());
  imp_->backdrop = composited ? QPixmap() : picture;
  imp_->backdrop_origin = origin;
  update();
}

void CutScreenDlg::set_editable(bool value) {
  editable = value;
  if (!editable) {
    dragging = false;
    resize_zone = FrameZone::Nowhere;
  }
  setCursor(editable ? Qt::SizeAllCursor : Qt::ArrowCursor);
  apply_input_mode();
  repaint();
}

void CutScreenDlg::apply_input_mode() {
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowTransparentForInput, !editable);
  if (flags != windowFlags()) {
    if (QWindow* window = windowHandle()) {
      // Changing the flags of a live window through the widget would hide it; the platform
      // window takes the new input mode in place.
      overrideWindowFlags(flags);
      window->setFlags(flags);
    } else {
      setWindowFlags(flags);
    }
  }
  update_shape();
}

void CutScreenDlg::update_shape() {
  if (editable) {
    clearMask();
    return;
  }
  const QRect whole = rect();
  setMask(QRegion(whole).subtracted(
      QRegion(whole.adjusted(kVisibleBorder, kVisibleBorder, -kVisibleBorder, -kVisibleBorder))));
}

void CutScreenDlg::update_cursor(QPoint local) {
  if (!editable) return;
  const FrameZone zone = frame_hit_zone(local.x(), local.y(), width(), height(), true);
  if (zone != FrameZone::Nowhere) setCursor(zone_cursor(zone));
}

void CutScreenDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && editable) {
    const FrameZone zone = frame_hit_zone(event->x(), event->y(), width(), height(), true);
    if (is_resize_zone(zone)) {
      resize_zone = zone;
      resize_start = geometry();
      resize_press = event->globalPos();
    } else if (zone == FrameZone::Client) {
      dragging = true;
      drag_offset = event->globalPos() - pos();
    }
  }
  QWidget::mousePressEvent(event);
}

void CutScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (editable) {
    dragging = false;
    resize_zone = FrameZone::Nowhere;
  }
  QWidget::mouseReleaseEvent(event);
}

void CutScreenDlg::mouseMoveEvent(QMouseEvent* event) {
  const QSize screen(screen_width, screen_height);
  if (editable && dragging) {
    const QPoint p = clamp_frame_position(event->globalPos() - drag_offset, size(), screen);
    move(p);
    emit signal_move(p);
    return;
  }
  if (editable && is_resize_zone(resize_zone)) {
    setGeometry(resize_frame(resize_start, resize_zone, event->globalPos() - resize_press,
                             minimumSize(), screen));
    return;
  }
  update_cursor(event->pos());
  QWidget::mouseMoveEvent(event);
}

void CutScreenDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool backdrop = editable && !imp_->backdrop.isNull();
  if (backdrop) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect(), imp_->backdrop, geometry().translated(-imp_->backdrop_origin));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.setPen(QPen(QBrush(imp_->border_color), kBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // While editable the invisible fill makes the whole inside take the mouse (the picture does
  // as much where it is shown).
  painter.setBrush(editable && !backdrop ? QBrush(QColor(255, 255, 255, 1)) : QBrush(Qt::NoBrush));
  // The whole frame, whatever part needs repainting: drawing the update rectangle would put
  // border lines across the inside on a partial repaint.
  painter.drawRect(rect());
}

// The picture inside follows the place.
void CutScreenDlg::moveEvent(QMoveEvent*) {
  if (editable && !imp_->backdrop.isNull()) update();
}

void CutScreenDlg::resizeEvent(QResizeEvent*) {
  update_shape();
  emit signal_move(pos());
}

void CutScreenDlg::showEvent(QShowEvent*) { emit signal_move(pos()); }
