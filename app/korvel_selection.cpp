// Choosing the area of a recording: the frozen screen under a dark layer, the window under the
// pointer lit up, a dragged rectangle, the magnifier, and the capture frame with its control bar.

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "app/korvel_imp.h"
#include "app/selection_geometry.h"
#include "framework/common/debug_trace.h"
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

// A hidden window stays on the screen until the X server has handled its unmap; the screenshot
// waits for that (at most a second), or it could show the recorder itself.
void wait_until_unmapped(Display* d, unsigned long window) {
  if (d == nullptr || window == 0) return;
  for (int i = 0; i < 200; ++i) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // sends Qt's pending requests
    if (!qx::platform::x11::shown_on_screen(d, window)) return;
    QThread::msleep(5);
  }
}

}  // namespace

void Korvel::slot_capture() {
  hide();
  show_info_bar(kInfoBarHidden);

  windows_.clear();
  const QRect screen = imp_->screen != nullptr ? imp_->screen->geometry() : QRect();
  qx::platform::x11::XDisplay display;
  wait_until_unmapped(display.get(), internalWinId());
  for (const qx::platform::x11::TopLevelWindow& w : qx::platform::x11::list_top_level_windows(display.get(), own_windows()))
    windows_.push_back(WindowEntry{std::string(), w.window, clamp_to_screen({w.left, w.top, w.right, w.bottom}, screen)});
  // The desktop has no window of its own here; pointing at it picks the whole screen.
  windows_.push_back(WindowEntry{std::string(), 0, ScreenRect{0, 0, screen.width(), screen.height()}});

  slot_select_area();
}

void Korvel::slot_select_area() {
  if (imp_->screenshot_label == nullptr) imp_->screenshot_label = new QLabel();
  if (imp_->screen == nullptr) return;

  const QRect screen = imp_->screen->geometry();
  imp_->screenshot = imp_->screen->grabWindow(0, 0, 0, screen.width(), screen.height());
  imp_->screenshot_label->setPixmap(imp_->screenshot);
  imp_->screenshot_label->setGeometry(screen);
  imp_->screenshot_label->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  imp_->screenshot_label->showFullScreen();
  imp_->overlay_label->setFixedSize(screen.size());
  imp_->overlay_label->show();
  // Escape must reach the layer with or without a window manager to give it the focus.
  imp_->screenshot_label->activateWindow();
  imp_->overlay_label->grabKeyboard();
  update_magnifier();
}

void Korvel::end_selection_layer() {
  imp_->overlay_label->releaseKeyboard();
  imp_->rubber_band->hide();
  imp_->magnifier->hide();
  imp_->screenshot_label->hide();
}

// Moves the band onto the window under `pos`, and the hidden frame when `place_frame`; false when
// there is none. The frame moves only when it is about to be shown: under a window manager a hidden
// window's stream of moves can come back late and leave it at an old position.
bool Korvel::hover_window_at(QPoint pos, bool place_frame) {
  const WindowEntry* entry = hovered_window(windows_, pos);
  if (entry == nullptr) return false;
  const ScreenRect& r = entry->rect;
  const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  imp_->rubber_band->setGeometry(area);
  if (!imp_->screenshot.isNull()) {
    imp_->band_pixmap = imp_->screenshot.copy(area);
    imp_->rubber_band->setPixmap(imp_->band_pixmap);
    imp_->rubber_band->show();
  }
  if (place_frame) {
    imp_->cut_screen_dlg->resize(area.size());
    imp_->cut_screen_dlg->move(area.topLeft() + screen_origin());
  }
  update_magnifier();
  return true;
}

QPoint Korvel::screen_origin() const {
  return imp_->screen != nullptr ? imp_->screen->geometry().topLeft() : QPoint();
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
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        imp_->selecting = true;
        imp_->press_point = mouse->pos();
        return true;

      case QEvent::MouseMove:
        if (!imp_->selecting) {
          hover_window_at(mouse->pos(), false);
          return false;
        }
        {
          const QRect area = drag_rectangle(imp_->press_point, mouse->pos());
          imp_->rubber_band->setGeometry(area);
          imp_->rubber_band->show();
          const QPixmap shown = imp_->screenshot_label->pixmap(Qt::ReturnByValue);
          if (!shown.isNull()) {
            imp_->band_pixmap = shown.copy(area);
            imp_->rubber_band->setPixmap(imp_->band_pixmap);
          }
          update_magnifier();
        }
        return true;

      case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton) break;
        imp_->selecting = false;
        imp_->release_point = mouse->pos();
        if (imp_->release_point == imp_->press_point) {
          // A click takes the window under it, even when the pointer never moved before.
          if (hover_window_at(imp_->release_point, true)) slot_confirm_select_area();
          return true;
        }
        const QRect area = drag_rectangle(imp_->press_point, imp_->release_point);
        imp_->press_point = area.topLeft();
        imp_->release_point = area.topLeft() + QPoint(area.width(), area.height());
        imp_->cut_screen_dlg->resize(area.size());
        imp_->cut_screen_dlg->move(area.topLeft() + screen_origin());
        windows_.clear();
        imp_->rubber_band->setGeometry(QRect(0, 0, 0, 0));
        imp_->rubber_band->repaint();
        imp_->screenshot_label->clear();
        end_selection_layer();
        show_selection_frame();
        return true;
      }
      default:
        break;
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
  const QPoint pointer = QCursor::pos() - screen_origin();
  imp_->zoom_pixmap = magnifier_piece(shown, pointer);
  if (imp_->zoom_pixmap.isNull()) return;
  imp_->magnifier->set_zoom_pixmap(imp_->zoom_pixmap.copy());
  imp_->magnifier->set_resolution(imp_->rubber_band->width(), imp_->rubber_band->height());
  imp_->magnifier->move(magnifier_box_position(pointer, imp_->screenshot_label->size()));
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
  imp_->cut_screen_dlg->set_backdrop(imp_->screenshot, screen_origin());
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

void Korvel::slot_move_screendlg(QPoint pt) {
  const QPoint origin = screen_origin();
  const QPoint bar = control_bar_position(pt - origin, imp_->cut_screen_dlg->size(), imp_->control_bar->size(),
                                          QSize(m_nScreenWidth, m_nScreenHeight));
  imp_->control_bar->move(bar + origin);
}
