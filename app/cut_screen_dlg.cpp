#include "app/cut_screen_dlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "app/screen_pixels.h"
#include "platform/x11/compositing.h"
#include "platform/x11/screen_layout.h"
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
  qx::platform::x11::XDisplay display;
  const qx::platform::x11::ScreenArea root = qx::platform::x11::root_area(display.get());
  set_screen_size(QSize(root.width, root.height));
}

void CutScreenDlg::set_screen_size(QSize pixels) {
  screen_width = pixels.width();
  screen_height = pixels.height();
  // The smallest frame is counted in screen pixels, whatever the toolkit's scale.
  setMinimumSize(covering_size(QSize(kMinimumWidth, kMinimumHeight), screen_scale_of(this).ratio));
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
    drag_.end();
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
  // The ring is at most the border's 4 screen pixels wide, so nothing of it reaches the grab.
  const int ring = std::max(1, static_cast<int>(kVisibleBorder / devicePixelRatioF()));
  const QRect whole = rect();
  setMask(QRegion(whole).subtracted(QRegion(whole.adjusted(ring, ring, -ring, -ring))));
}

void CutScreenDlg::update_cursor(QPoint local) {
  if (!editable) return;
  const FrameZone zone = frame_hit_zone(local.x(), local.y(), width(), height(), true);
  if (zone != FrameZone::Nowhere) setCursor(zone_cursor(zone));
}

// A drag or a resize goes by the screen's pixels, in which the frame stays on the screen.
void CutScreenDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && editable) {
    const FrameZone zone = frame_hit_zone(event->x(), event->y(), width(), height(), true);
    const QPoint pointer = global_to_screen_pixels(event->screenPos());
    if (is_resize_zone(zone)) {
      resize_zone = zone;
      resize_start = screen_pixels_of(this);
      resize_press = pointer;
    } else if (zone == FrameZone::Client) {
      drag_.begin(pointer, screen_pixels_of(this).topLeft());
    }
  }
  QWidget::mousePressEvent(event);
}

void CutScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (editable) {
    drag_.end();
    resize_zone = FrameZone::Nowhere;
  }
  QWidget::mouseReleaseEvent(event);
}

void CutScreenDlg::mouseMoveEvent(QMouseEvent* event) {
  const QSize screen(screen_width, screen_height);
  const QPoint pointer = global_to_screen_pixels(event->screenPos());
  if (editable && drag_.active()) {
    move_to_screen_pixel(this,
                         clamp_frame_position(drag_.corner_at(pointer), screen_pixels_of(this).size(), screen));
    emit signal_move(pos());
    return;
  }
  if (editable && is_resize_zone(resize_zone)) {
    place_on_screen_pixels(this, resize_frame(resize_start, resize_zone, pointer - resize_press,
                                              QSize(kMinimumWidth, kMinimumHeight), screen));
    return;
  }
  update_cursor(event->pos());
  QWidget::mouseMoveEvent(event);
}

void CutScreenDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted in the screen's own pixels: the border is its outer 4 of them at any scale, the
  // 4 the grab leaves out, and the picture lies pixel for pixel.
  const qreal ratio = devicePixelRatioF();
  painter.scale(1 / ratio, 1 / ratio);
  const QRect pixels(QPoint(0, 0), size() * ratio);
  const bool backdrop = editable && !imp_->backdrop.isNull();
  if (backdrop) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(pixels, imp_->backdrop, screen_pixels_of(this).translated(-imp_->backdrop_origin));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.setPen(QPen(QBrush(imp_->border_color), kBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // While editable the invisible fill makes the whole inside take the mouse (the picture does
  // as much where it is shown).
  painter.setBrush(editable && !backdrop ? QBrush(QColor(255, 255, 255, 1)) : QBrush(Qt::NoBrush));
  // The whole frame, whatever part needs repainting: drawing the update rectangle would put
  // border lines across the inside on a partial repaint.
  painter.drawRect(pixels);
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
