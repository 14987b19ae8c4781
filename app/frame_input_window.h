#pragma once
// The capture frame's hold on the pointer where no compositing manager runs. The frame is then
// only its ring on the screen, so that its inside shows the live screen; an input-only window
// over the whole frame takes the presses, moves and releases meant for it, in the screen's own
// pixels, from the toolkit's own event stream. It shows the toolkit's own cursors, the same X
// cursors the frame shows where it takes the pointer itself.

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

#include "platform/x11/input_only_window.h"

class QWindow;

class FrameInputWindow : public QAbstractNativeEventFilter {
 public:
  struct Handlers {
    std::function<void(QPoint)> press;  // the left button, at that X pixel
    std::function<void(QPoint)> move;
    std::function<void(QPoint)> release;
  };

  // Hidden until `cover`; needs the application object on an X11 session.
  explicit FrameInputWindow(Handlers handlers);
  ~FrameInputWindow() override;
  FrameInputWindow(const FrameInputWindow&) = delete;
  FrameInputWindow& operator=(const FrameInputWindow&) = delete;

  // Over those X pixels, right above the frame's window (or the frame a window manager put
  // round it).
  void cover(const QRect& pixels, unsigned long frame_window);
  // A window manager drops its frame round a window that is hidden, and makes a new one when the
  // window is shown again.
  void hide();
  void set_cursor(Qt::CursorShape shape);

  bool nativeEventFilter(const QByteArray& event_type, void* message, long* result) override;

 private:
  void ask_frame_root_child();
  void stay_above_frame();

  Handlers handlers_;
  qx::platform::x11::InputOnlyWindow window_;
  // The toolkit's stand-in for the input-only window, through which the toolkit gives it its
  // cursors; it goes before the window it stands for.
  std::unique_ptr<QWindow> cursor_holder_;
  // The child of the root that holds the frame's window, asked once it is mapped and kept while
  // the window manager's frame round it lives: a drag stacks the input-only window above it at
  // each move.
  unsigned long frame_window_ = 0;
  unsigned long frame_root_child_ = 0;  // 0 until known
};
