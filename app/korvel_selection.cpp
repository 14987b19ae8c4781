// Choosing the area of a recording: the frozen screen under a dark layer, the window under the
// pointer lit up, a dragged rectangle, the magnifier, and the capture frame with its control bar.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/compositor_effects.h"
#include "app/korvel_imp.h"
#include "app/screen_pixels.h"
#include "app/selection_geometry.h"
#include "framework/common/debug_trace.h"
#include "platform/x11/screen_layout.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/x_display.h"

namespace {

const char kBandColor[] = "#3FA7FF";

// The windows of this process, which the list leaves out: the frame and bar of a failed start
// must not be picked.
std::vector<unsigned long> own_windows() {
  std::vector<unsigned long> own;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->internalWinId() != 0) own.push_back(widget->internalWinId());
  return own;
}

}  // namespace

// The X screen in its own pixels: the whole of it (what the desktop picks), the monitors that
// show it, and the pointer.
void Korvel::read_screen_layout() {
  namespace x11 = qx::platform::x11;
  x11::XDisplay display;
  const x11::ScreenArea root = x11::root_area(display.get());
  imp_->whole_screen = QRect(root.x, root.y, root.width, root.height);
  imp_->monitors.clear();
  for (const x11::ScreenArea& m : x11::monitor_areas(display.get()))
    imp_->monitors.push_back(QRect(m.x, m.y, m.width, m.height));
  if (imp_->monitors.empty()) imp_->monitors.push_back(imp_->whole_screen);
  int x = 0, y = 0;
  if (x11::pointer_position(display.get(), x, y)) imp_->pointer = QPoint(x, y);
  m_nScreenWidth = root.width;
  m_nScreenHeight = root.height;
  imp_->cut_screen_dlg->set_screen_size(imp_->whole_screen.size());
}

void Korvel::slot_capture() {
  {
    // The frozen screen must not show the recorder itself, whatever a compositing manager does
    // with a window that goes.
    const WindowOffScreen gone(this);
    windows_.clear();
    read_screen_layout();
    const QRect screen = imp_->whole_screen;
    qx::platform::x11::XDisplay display;
    for (const qx::platform::x11::TopLevelWindow& w :
         qx::platform::x11::list_top_level_windows(display.get(), own_windows()))
      windows_.push_back(
          WindowEntry{std::string(), w.window, clamp_to_screen({w.left, w.top, w.right, w.bottom}, screen)});
    // The desktop has no window of its own here; pointing at it picks the whole screen.
    windows_.push_back(WindowEntry{std::string(), 0, ScreenRect{0, 0, screen.width(), screen.height()}});

    slot_select_area();
  }
  show_info_bar(kInfoBarHidden);
}

void Korvel::slot_select_area() {
  if (imp_->screenshot_label == nullptr) imp_->screenshot_label = new QLabel();
  if (imp_->screen == nullptr) return;

  const QRect screen = imp_->whole_screen;
  imp_->screenshot = grab_screen_pixels(screen);
  // Kept out of the window manager's hands: it would put a full-screen window on one monitor,
  // and the layer covers every monitor of the screen.
  imp_->screenshot_label->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::X11BypassWindowManagerHint);
  place_on_screen_pixels(imp_->screenshot_label, screen);
  // One pixel of the picture on each pixel of the screen, whatever the toolkit's scale.
  imp_->screenshot.setDevicePixelRatio(screen_scale_at(screen.center()).ratio);
  imp_->screenshot_label->setPixmap(imp_->screenshot);
  imp_->screenshot_label->show();
  // Above every window, also those made since it was last shown: without a window manager a window
  // mapped again keeps its old place in the stack.
  imp_->screenshot_label->raise();
  imp_->overlay_label->setFixedSize(imp_->screenshot_label->size());
  imp_->overlay_label->show();
  // Escape must reach the layer with or without a window manager to give it the focus.
  imp_->screenshot_label->activateWindow();
  imp_->overlay_label->grabKeyboard();
  // Before the pointer moves, the band and the magnifier tell what a click where it stands picks.
  if (!hover_window_at(imp_->pointer, false)) update_magnifier();
}

void Korvel::end_selection_layer() {
  imp_->overlay_label->releaseKeyboard();
  imp_->rubber_band->hide();
  imp_->magnifier->hide();
  hide_at_once(imp_->screenshot_label);
}

// Moves the band onto the window under the X pixel, and the hidden frame when `place_frame`; false
// when there is none. The frame moves only when it is about to be shown: under a window manager a
// hidden window's stream of moves can come back late and leave it at an old position.
bool Korvel::hover_window_at(QPoint pixel, bool place_frame) {
  const WindowEntry* entry = hovered_window(windows_, pixel);
  if (entry == nullptr) return false;
  const ScreenRect& r = entry->rect;
  const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  show_band(area);
  if (place_frame) imp_->cut_screen_dlg->place_on_pixels(area);
  update_magnifier();
  return true;
}

// The band over those X pixels of the frozen screen, with their picture inside.
void Korvel::show_band(const QRect& area) {
  imp_->band_area = area;
  const WidgetCover cover = cover_screen_pixels(imp_->overlay_label, area);
  imp_->rubber_band->setGeometry(cover.rect);
  imp_->rubber_band->set_marked_pixels(QRect(cover.inset, area.size()));
  if (!imp_->screenshot.isNull()) {
    imp_->band_pixmap = imp_->screenshot.copy(area.translated(-imp_->whole_screen.topLeft()));
    imp_->rubber_band->setPixmap(imp_->band_pixmap);
  }
  imp_->rubber_band->show();
}

bool Korvel::eventFilter(QObject* watched, QEvent* event) {
  const bool on_screenshot = watched == imp_->screenshot_label;
  const bool on_overlay = watched == imp_->overlay_label;
  if (!on_screenshot && !on_overlay) return QMainWindow::eventFilter(watched, event);
  try {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      end_selection_layer();
      show();
      return true;
    }
    if (on_screenshot) return QMainWindow::eventFilter(watched, event);

    auto* mouse = static_cast<QMouseEvent*>(event);
    // Points of the layer are taken in X pixels, as the window list and the grab count them: from
    // the pointer's screen position, which keeps every pixel at any scale (the toolkit rounds the
    // position within a widget to its own units).
    const auto pointer_pixel = [&] {
      imp_->pointer = global_to_screen_pixels(mouse->screenPos());
      return imp_->pointer;
    };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        imp_->selecting = true;
        imp_->press_point = pointer_pixel();
        return true;

      case QEvent::MouseMove: {
        const QPoint pixel = pointer_pixel();
        if (!imp_->selecting) {
          hover_window_at(pixel, false);
          return false;
        }
        show_band(drag_rectangle(imp_->press_point, pixel));
        update_magnifier();
        return true;
      }

      case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton) break;
        imp_->selecting = false;
        imp_->release_point = pointer_pixel();
        if (imp_->release_point == imp_->press_point) {
          // A click takes the window under it, even when the pointer never moved before.
          if (hover_window_at(imp_->release_point, true)) slot_confirm_select_area();
          return true;
        }
        const QRect area = drag_rectangle(imp_->press_point, imp_->release_point);
        imp_->press_point = area.topLeft();
        imp_->release_point = area.topLeft() + QPoint(area.width(), area.height());
        imp_->cut_screen_dlg->place_on_pixels(area);
        windows_.clear();
        imp_->band_area = QRect();
        imp_->rubber_band->setGeometry(QRect(0, 0, 0, 0));
        imp_->rubber_band->repaint();
        imp_->screenshot_label->clear();
        end_selection_layer();
        show_selection_frame();
        return true;
      }
      default: break;
    }
  } catch (...) {
    // The event keeps its default handling.
    debug_trace("PALVO::DESKTOP::a selection event failed: %s\n", current_exception_text().c_str());
  }
  return QMainWindow::eventFilter(watched, event);
}

void Korvel::update_magnifier() {
  const QPixmap shown = imp_->screenshot_label->pixmap(Qt::ReturnByValue);
  if (shown.isNull()) return;
  const QPoint pointer = imp_->pointer;
  imp_->zoom_pixmap = magnifier_piece(shown, pointer - imp_->whole_screen.topLeft());
  if (imp_->zoom_pixmap.isNull()) return;
  imp_->magnifier->set_zoom_pixmap(imp_->zoom_pixmap.copy());
  imp_->magnifier->set_resolution(imp_->band_area.width(), imp_->band_area.height());
  // Beside the pointer on the monitor under it, in the layer's own units.
  const QRect monitor = screen_pixels_to_widget(imp_->overlay_label, monitor_at(imp_->monitors, pointer));
  const QPoint at = screen_pixels_to_widget(imp_->overlay_label, QRect(pointer, QSize(1, 1))).topLeft();
  imp_->magnifier->move(monitor.topLeft() + magnifier_box_position(at - monitor.topLeft(), monitor.size()));
  if (imp_->magnifier->isHidden()) imp_->magnifier->show();
  imp_->magnifier->raise();
  imp_->screenshot_label->repaint();
}

// The chosen area: the frame on top and editable, with the bar's start and cancel buttons.
void Korvel::show_selection_frame() {
  // Kept out of the window manager's hands: it would put a frame shown a second time back where
  // it first placed it, not on the chosen area.
  imp_->cut_screen_dlg->setWindowFlags(imp_->cut_screen_dlg->windowFlags() | Qt::WindowStaysOnTopHint |
                                       Qt::X11BypassWindowManagerHint);
  imp_->cut_screen_dlg->show();
  // Unmanaged as well: a window manager keeps the windows it manages under the unmanaged ones
  // (openbox stacks them below a window of its own), so a managed bar would lie under the frame,
  // which covers the whole screen when the whole screen is chosen.
  imp_->control_bar->setWindowFlags(imp_->control_bar->windowFlags() | Qt::WindowStaysOnTopHint |
                                    Qt::X11BypassWindowManagerHint);
  imp_->control_bar->set_mode(kBarChoosing);
  // Above the frame just shown, also when the bar was still shown from before.
  imp_->control_bar->raise();
  imp_->cut_screen_dlg->set_border_color(QColor(QString::fromLatin1(kBandColor)));
  imp_->state = CAPTURE_AREA_CHOSEN;
  // Editable even after a recording left it click-through.
  imp_->cut_screen_dlg->set_editable(true);
}

void Korvel::slot_confirm_select_area() {
  end_selection_layer();
  show_selection_frame();
}

void Korvel::hide_selection_frame() {
  imp_->cut_screen_dlg->hide();
  imp_->control_bar->hide();
}

void Korvel::slot_cancel_select_area() {
  hide_selection_frame();
  show();
  imp_->state = CAPTURE_IDLE;
}

// The frame's place is read from the frame itself, in X pixels, beside the monitors.
void Korvel::slot_move_screendlg(QPoint /*pt*/) {
  const QRect frame = imp_->cut_screen_dlg->screen_pixels();
  const QSize bar = imp_->control_bar->size() * screen_scale_of(imp_->cut_screen_dlg).ratio;
  move_to_screen_pixel(imp_->control_bar, control_bar_position(frame, bar, imp_->monitors));
}
