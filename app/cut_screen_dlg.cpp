#include "app/cut_screen_dlg.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/compositor_effects.h"
#include "app/frame_input_window.h"
#include "app/screen_pixels.h"
#include "app/toolkit_display.h"
#include "platform/x11/compositing.h"
#include "platform/x11/screen_layout.h"
#include "platform/x11/window_shape.h"
#include "platform/x11/x_display.h"

namespace {

namespace x11 = qx::platform::x11;

constexpr int kBorderWidth = 8;  // centred on the edge: the outer 4 pixels show
constexpr int kVisibleBorder = kBorderWidth / 2;
constexpr int kMinimumWidth = 128;
constexpr int kMinimumHeight = 96;

// What each part of the frame shows under the pointer: the resize a press there starts, or the
// move. Where no compositing manager runs the input-only window shows the same cursors.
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
  QRect pixels;  // where the frame lies, in X pixels
  // Decided as the frame is shown: see-through where a compositing manager runs, else a ring with
  // the input-only window over it.
  bool composited = true;
  std::unique_ptr<FrameInputWindow> input;
};

CutScreenDlg::CutScreenDlg(QWidget* parent) : QWidget(parent), imp_(std::make_shared<Imp>()) { init(); }

CutScreenDlg::~CutScreenDlg() = default;

void CutScreenDlg::init() {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(1, 1, 1, 1);
  setMouseTracking(true);
  keep_without_shadow(this);
  set_editable(true);
  x11::XDisplay display;
  const x11::ScreenArea root = x11::root_area(display.get());
  set_screen_size(QSize(root.width, root.height));
  imp_->pixels = screen_pixels_of(this);
}

void CutScreenDlg::set_screen_size(QSize pixels) {
  screen_width = pixels.width();
  screen_height = pixels.height();
  // The smallest frame is counted in screen pixels, whatever the toolkit's scale.
  setMinimumSize(covering_size(QSize(kMinimumWidth, kMinimumHeight), screen_scale_of(this).ratio));
}

void CutScreenDlg::place_on_pixels(const QRect& pixels) {
  QRect place = pixels;
  place.setSize(place.size().expandedTo(QSize(kMinimumWidth, kMinimumHeight)));
  imp_->pixels = place;
  // The toolkit's idea of the place, as near as its scale allows; the server's, exact.
  setGeometry(from_screen_pixels(place, screen_scale_at(place.center())));
  update_server_window();
}

QRect CutScreenDlg::screen_pixels() const { return imp_->pixels; }

// Placed through the toolkit's own calls: the frame then lies where the toolkit put it. The
// toolkit's later news of the server's place (spontaneous events) changes nothing: at a scale
// above 1 it holds only the nearest place its units reach.
void CutScreenDlg::follow_toolkit_geometry() {
  if (from_screen_pixels(imp_->pixels, screen_scale_at(imp_->pixels.center())) != geometry())
    imp_->pixels = screen_pixels_of(this);
}

void CutScreenDlg::update_server_window() {
  const WId id = internalWinId();
  Display* display = toolkit_display();
  if (id == 0 || display == nullptr) return;
  const QRect& p = imp_->pixels;
  x11::place_window(display, id, {p.x(), p.y(), p.width(), p.height()});
  const bool see_through = editable && imp_->composited;
  if (see_through)
    x11::clear_shape(display, id);
  else
    x11::shape_to_ring(display, id, p.width(), p.height(), kVisibleBorder);
  if (editable && !imp_->composited && isVisible()) {
    if (!imp_->input) {
      imp_->input = std::make_unique<FrameInputWindow>(FrameInputWindow::Handlers{
          [this](QPoint at) { pointer_pressed(at); }, [this](QPoint at) { pointer_moved(at); },
          [this](QPoint) { pointer_released(); }});
      imp_->input->set_cursor(cursor().shape());
    }
    imp_->input->cover(p, id);
  } else if (imp_->input) {
    imp_->input->hide();
  }
}

void CutScreenDlg::set_border_color(const QColor& color) {
  imp_->border_color = color;
  update();
}

void CutScreenDlg::set_editable(bool value) {
  editable = value;
  if (!editable) {
    drag_.end();
    resize_zone = FrameZone::Nowhere;
  }
  show_cursor(editable ? Qt::SizeAllCursor : Qt::ArrowCursor);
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
  update_server_window();
}

void CutScreenDlg::update_cursor(QPoint pixel) {
  if (!editable) return;
  const QPoint local = pixel - imp_->pixels.topLeft();
  const FrameZone zone = frame_hit_zone(local.x(), local.y(), imp_->pixels.width(), imp_->pixels.height(), true);
  if (zone != FrameZone::Nowhere) show_cursor(zone_cursor(zone));
}

void CutScreenDlg::show_cursor(Qt::CursorShape shape) {
  setCursor(shape);
  if (imp_->input) imp_->input->set_cursor(shape);
}

// A drag or a resize goes by the screen's pixels, in which the frame stays on the screen.
void CutScreenDlg::pointer_pressed(QPoint pixel) {
  if (!editable) return;
  const QRect& p = imp_->pixels;
  const QPoint local = pixel - p.topLeft();
  const FrameZone zone = frame_hit_zone(local.x(), local.y(), p.width(), p.height(), true);
  if (is_resize_zone(zone)) {
    resize_zone = zone;
    resize_start = p;
    resize_press = pixel;
  } else if (zone == FrameZone::Client) {
    drag_.begin(pixel, p.topLeft());
  }
}

void CutScreenDlg::pointer_moved(QPoint pixel) {
  const QSize screen(screen_width, screen_height);
  if (editable && drag_.active()) {
    const QSize size = imp_->pixels.size();
    place_on_pixels(QRect(clamp_frame_position(drag_.corner_at(pixel), size, screen), size));
    emit signal_move(pos());
    return;
  }
  if (editable && is_resize_zone(resize_zone)) {
    place_on_pixels(resize_frame(resize_start, resize_zone, pixel - resize_press, QSize(kMinimumWidth, kMinimumHeight),
                                 screen));
    return;
  }
  update_cursor(pixel);
}

void CutScreenDlg::pointer_released() {
  if (!editable) return;
  drag_.end();
  resize_zone = FrameZone::Nowhere;
}

void CutScreenDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pointer_pressed(global_to_screen_pixels(event->screenPos()));
  QWidget::mousePressEvent(event);
}

void CutScreenDlg::mouseReleaseEvent(QMouseEvent* event) {
  pointer_released();
  QWidget::mouseReleaseEvent(event);
}

void CutScreenDlg::mouseMoveEvent(QMouseEvent* event) {
  const bool held = editable && (drag_.active() || is_resize_zone(resize_zone));
  pointer_moved(global_to_screen_pixels(event->screenPos()));
  if (!held) QWidget::mouseMoveEvent(event);
}

void CutScreenDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted in the screen's own pixels: the border is its outer 4 of them at any scale, the
  // 4 the grab leaves out.
  const qreal ratio = devicePixelRatioF();
  painter.scale(1 / ratio, 1 / ratio);
  const QRect pixels(QPoint(0, 0), imp_->pixels.size());
  painter.setPen(QPen(QBrush(imp_->border_color), kBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // While editable and see-through the invisible fill makes the whole inside take the mouse.
  painter.setBrush(editable && imp_->composited ? QBrush(QColor(255, 255, 255, 1)) : QBrush(Qt::NoBrush));
  // The whole frame, whatever part needs repainting: drawing the update rectangle would put
  // border lines across the inside on a partial repaint.
  painter.drawRect(pixels);
}

void CutScreenDlg::moveEvent(QMoveEvent* event) {
  if (event->spontaneous()) return;
  follow_toolkit_geometry();
  update_server_window();
}

void CutScreenDlg::resizeEvent(QResizeEvent* event) {
  if (!event->spontaneous()) {
    follow_toolkit_geometry();
    update_server_window();
  }
  emit signal_move(pos());
}

void CutScreenDlg::showEvent(QShowEvent*) {
  imp_->composited = x11::compositing_manager_running(toolkit_display());
  update_server_window();
  // The toolkit puts the window on its own idea of the place once this returns; the exact place
  // follows.
  QMetaObject::invokeMethod(
      this, [this] { if (isVisible()) update_server_window(); }, Qt::QueuedConnection);
  emit signal_move(pos());
}

void CutScreenDlg::hideEvent(QHideEvent*) {
  if (imp_->input) imp_->input->hide();
}
