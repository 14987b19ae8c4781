// The main window after a selection, on the desktops users have (tests/app/desktops.h): it comes
// back drawn, and where the window manager or a move of the window manager's last put it, within
// two pixels, after a recording of a window picked with a click, a recording of a dragged area and
// a cancelled choice, in any order.
//
// jwm under picom: the window came back mapped but never drawn, as picom missed the opacity it got
// back while it was not mapped, and xcompmgr drew it as nothing. awesome took the window from where
// it left it on the root, where its frame had stood: 22 pixels higher at each showing. fvwm put it
// back a pixel lower at each showing, and twelve lower where korvel then named its place.

#include <QPushButton>

#include <string>
#include <vector>

#include "tests/app/recorded_file.h"
// Xlib comes last.
#include "tests/app/desktops.h"
#include "tests/support/clock_program.h"

namespace palvo::test {
namespace {

using MainWindowBack = OnDesktop;

// A window of another program's to pick with a click, away from where window managers put a new
// window (the screen's centre or its top left) and inside every one's work area: a clock, which
// draws itself anew each second. picom missed the opacity korvel gave its main window back only
// while such a window kept it busy.
const QRect kPickedWindow(900, 430, 300, 200);
// An area to drag, away from both.
const QRect kDraggedArea(60, 450, 321, 181);
// Where the pointer rests while the window is looked at: over nothing of ours, so that no button
// is lit up and no tip is shown.
const QPoint kPointerAside(1270, 300);

TEST_P(MainWindowBack, DrawnWhereItWasPutAfterEachRecordingAndCancelledChoice) {
  ClockProgram picked(kPickedWindow);
  ASSERT_TRUE(wait_until(&ClockProgram::shown, 10000)) << "xclock did not show its window";
  Korvel& window = open_window();
  // Where the window lies once it has stayed there for a while: a window manager may place a new
  // window more than once.
  const auto settled_place = [&] {
    QPoint place = window_rect_of(x_.get(), window.winId()).topLeft();
    int still = 0;
    wait_until(
        [&] {
          QTest::qWait(50);
          const QPoint now = window_rect_of(x_.get(), window.winId()).topLeft();
          still = now == place ? still + 1 : 0;
          place = now;
          return still >= 6;
        },
        10000);
    return place;
  };
  // Whether the screen shows the window's own picture where the window lies: every opaque pixel of
  // it, but for a few (a part the toolkit paints anew as the window comes back). The screen as it
  // is shown, which a compositing manager draws: the toolkit's grab of the screen would take every
  // window's own pixels, also those of one the manager does not draw.
  std::string unlike;
  const auto drawn = [&] {
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect place = window_rect_of(x_.get(), window.winId());
    const qreal ratio = window.devicePixelRatioF();
    const QImage screen = root_picture(x_.get(), place);
    if (own.isNull() || screen.isNull()) return false;
    int opaque = 0, differing = 0;
    QPoint first;
    for (int y = 0; y < own.height(); y += 3)
      for (int x = 0; x < own.width(); x += 3) {
        const QColor mine = own.pixelColor(x, y);
        if (mine.alpha() != 255) continue;
        const QPoint at(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        if (!screen.rect().contains(at)) continue;
        ++opaque;
        if (!near(screen.pixelColor(at), mine, 12) && differing++ == 0) first = at;
      }
    unlike = std::to_string(differing) + " of " + std::to_string(opaque) + " pixels unlike the window's, the first at " +
             text_of(first) + ": " + screen.pixelColor(first).name().toStdString();
    return opaque > 1000 && differing * 50 < opaque;
  };
  const auto expect_back = [&](QPoint put) {
    ASSERT_TRUE(move_pointer(kPointerAside));
    EXPECT_TRUE(wait_until(drawn, 10000)) << "the main window is not drawn: " << unlike;
    const QPoint shown = settled_place();
    EXPECT_TRUE(near_place(shown, put, 2)) << "shown again at " << text_of(shown) << ", put at " << text_of(put);
  };

  const struct {
    const char* what;
    std::function<void()> run;
  } reshows[] = {
      {"a recording of a picked window",
       [&] {
         start_selection();
         if (HasFatalFailure()) return;
         choose_area(kPickedWindow.center(), kPickedWindow.center());
         ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
         // With the hotkeys, as the clock's user does.
         ASSERT_TRUE(tap_key("F9"));
         ASSERT_TRUE(wait_recording(10000));
         ASSERT_TRUE(wait_for_pictures(5));
         ASSERT_TRUE(tap_key("F11"));
         ASSERT_TRUE(wait_until([&] { return window.capture_state() == 103 && window.isVisible(); }, 10000));
       }},
      {"a cancelled choice",
       [&] {
         start_selection();
         if (HasFatalFailure()) return;
         choose_area(kDraggedArea.topLeft(), kDraggedArea.bottomRight());
         ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
         click_on_bar(bar_button("pushButton_cancel"));
         ASSERT_TRUE(wait_until([&] { return window.isVisible(); }, 10000));
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
       }},
      {"a recording of a dragged area",
       [&] {
         start_selection();
         if (HasFatalFailure()) return;
         record_area(kDraggedArea);
       }},
  };
  const auto expect_every_reshow_keeps = [&](QPoint put, const std::vector<int>& order) {
    for (int which : order) {
      SCOPED_TRACE(reshows[which].what);
      reshows[which].run();
      if (HasFatalFailure()) return;
      expect_back(put);
      if (HasFatalFailure()) return;
    }
  };

  {
    SCOPED_TRACE("where the window manager put it");
    const QPoint put = settled_place();
    expect_every_reshow_keeps(put, {0, 1});
    if (HasFatalFailure()) return;
  }
  if (!GetParam().window_manager) return;
  {
    SCOPED_TRACE("moved by the window manager");
    // As a pager asks the window manager to move a window; one that takes no such request
    // (awesome) is asked as any program asks it to move a window.
    const QPoint before = settled_place();
    const QPoint target(before.x() > 200 ? 100 : 300, before.y() > 200 ? 100 : 200);
    if (window_manager_supports(x_.get(), "_NET_MOVERESIZE_WINDOW")) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window.winId();
      event.xclient.message_type = XInternAtom(x_.get(), "_NET_MOVERESIZE_WINDOW", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);  // x and y, asked by a pager
      event.xclient.data.l[1] = target.x();
      event.xclient.data.l[2] = target.y();
      XSendEvent(x_.get(), DefaultRootWindow(x_.get()), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    } else {
      XMoveWindow(x_.get(), window.winId(), target.x(), target.y());
    }
    XSync(x_.get(), False);
    ASSERT_TRUE(wait_until(
        [&] { return !near_place(window_rect_of(x_.get(), window.winId()).topLeft(), before, 20); }, 10000))
        << "the window manager did not move the window from " << text_of(before);
    const QPoint put = settled_place();
    expect_every_reshow_keeps(put, {2});
  }
}

// Where the window lies and whether it is drawn depend on the window manager and on how the window
// leaves the screen, which a compositing manager that fades windows does not change.
INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowBack, ::testing::ValuesIn(desktops_where([](const Desktop& d) {
                           return !d.tiles() && !d.fades();
                         })),
                         desktop_name);

}  // namespace
}  // namespace palvo::test
