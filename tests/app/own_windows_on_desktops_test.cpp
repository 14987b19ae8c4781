// The recorder's own windows on the desktops users have (tests/app/desktops.h). Whatever the
// desktop does with our windows, the frozen screen of a selection holds none of them, over a
// moving picture and over a still desktop, and comes as soon as the screen shows what lay beneath,
// not when korvel gives up waiting; the chosen area's inside shows the live screen until the
// recording starts, the frame is dragged by its inside, and the file is as bright as the screen.

#include <QPushButton>

#include <memory>
#include <string>

#include "platform/x11/top_level_windows.h"
#include "tests/app/recorded_file.h"
// Xlib comes last.
#include "tests/app/desktops.h"
#include "tests/support/x_moving_picture.h"

namespace palvo::test {
namespace {

// Our frame and bar are out of the window manager's hands: each compositing manager once, with and
// without a window manager round the main window, and the window managers that composite the
// screen themselves.
using OnEveryDesktop = OnDesktop;

TEST_P(OnEveryDesktop, OurWindowsLeaveNoTraceAndTheChosenInsideIsLive) {
  open_over_grey(QPoint(400, 200));
  if (HasFatalFailure()) return;
  Korvel& window = *window_;
  QTest::qWait(300);
  const QRect stood = on_server(window);

  // The frozen screen holds the desktop where the main window stood.
  start_selection();
  const QImage frozen = screenshot_label()->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_FALSE(frozen.isNull());
  EXPECT_EQ(first_unlike(frozen, stood, QColor(QRgb(kGrey)), 2), "") << "where the main window stood";

  // A dragged area: its inside shows what the desktop shows now, not what it showed then.
  const QRect chosen(500, 300, 321, 241);
  choose_area(chosen.topLeft(), chosen.topLeft() + QPoint(chosen.width(), chosen.height()));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  ASSERT_TRUE(wait_until([&] { return on_server(frame()) == chosen; }))
      << "the frame at " << text_of(on_server(frame()));
  desktop_->set_colour(kDarkerGrey);
  const QRect inside = chosen.adjusted(4, 4, -4, -4);
  std::string unlike;
  EXPECT_TRUE(wait_until(
      [&] {
        unlike = first_unlike(grab_screen(inside), QRect(QPoint(0, 0), inside.size()), QColor(QRgb(kDarkerGrey)), 2);
        return unlike.empty();
      },
      10000))
      << "inside the frame: " << unlike;

  // Dragged by its inside, the frame moves with the pointer.
  const QRect moved = chosen.translated(40, 30);
  ASSERT_TRUE(move_pointer(chosen.center()));
  QTest::qWait(100);
  ASSERT_TRUE(xdotool("mousedown 1"));
  for (int step = 1; step <= 4; ++step) {
    QTest::qWait(50);
    ASSERT_TRUE(move_pointer(chosen.center() + QPoint(40, 30) * step / 4));
  }
  QTest::qWait(50);
  ASSERT_TRUE(xdotool("mouseup 1"));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == moved; }))
      << "the frame at " << text_of(on_server(frame()));
  if (HasFailure()) return;

  // The file is the desktop's grey, nothing darker: no shadow of the frame or the bar in it.
  std::string path;
  record_through_bar(path);
  if (HasFatalFailure()) return;
  const QSize size(312, 232);  // the inside made even
  const QImage picture = frame_at(path, 0.1, size.width(), size.height());
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(first_unlike(picture, QRect(QPoint(0, 0), size), QColor(QRgb(kDarkerGrey)), 6), "") << "in the file";
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEveryDesktop, ::testing::ValuesIn(desktops_where([](const Desktop& d) {
                           return !d.window_manager || d.window_manager == WindowManagerKind::Openbox ||
                                  d.composited_by_window_manager();
                         })),
                         desktop_name);

// Over a moving picture the frozen screen holds, where the main window and its shadow stood, only
// what the picture showed: beneath a window that goes, a video player draws again only with its
// next picture, and a compositing manager gives the window manager's frame a shadow of its own.
// Without the wait for the place's new picture the frozen screen held the whole main window or a
// black box; under shadows, the shadow's outline. xcompmgr with its own shadows and no fades can
// keep a shadow under a frame it saw sized before its mapping (platform/x11/compositing.h): unless
// the window says its opacity again, a dark box on the first selection after the start and on the
// first after a recording, whose saved-file bar grew the window, each in a new frame. fvwm's title
// bar and border, and the shadow picom gave the outer of icewm's two frames, stayed on the frozen
// screen while the main window was kept mapped and transparent inside them. A compositing manager
// that fades windows (picom -f) went on drawing the frame of fvwm or awesome, title bar and all,
// for a while after it went from the screen. KWin draws its frames itself and follows neither
// their shape nor their opacity: the frozen screen held the main window there, a second late.
using FrozenScreen = OnDesktop;

TEST_P(FrozenScreen, HoldsWhatAMovingPictureShowedWhereTheMainWindowStood) {
  // A slow picture: the place stays as the window left it for a good while unless the recorder
  // waits for the picture's next one.
  MovingPicture picture(QRect(20, 40, 1200, 640), std::chrono::milliseconds(150));
  ASSERT_TRUE(wait_until([&] { return picture.playing(); }));
  Korvel& window = open_window();
  window.move(400, 200);
  // awesome puts the window itself, not its frame, where it was moved.
  const auto moved = [&] { return (on_server(window).topLeft() - QPoint(400, 200)).manhattanLength() <= 30; };
  ASSERT_TRUE(wait_until(moved, 10000)) << "the main window at " << text_of(on_server(window));
  const QRect shown_picture = window_rect_of(x_.get(), picture.window());
  const QPoint far_from_the_window(shown_picture.left() + 10, shown_picture.center().y());
  TraceCapture trace;
  const auto select_over_the_picture = [&](const std::string& which) {
    SCOPED_TRACE(which);
    QTest::qWait(300);
    // Where the window stood, with the reach of a shadow round it.
    const QRect stood = on_server(window).adjusted(-24, -24, 24, 24).intersected(shown_picture);
    start_selection();
    if (HasFatalFailure()) return;
    const QImage frozen = screenshot_label()->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(frozen.isNull());
    // The picture's colours as the desktop shows them, and nothing else: no pixel of the window,
    // its frame or its shadow, nor of a blend of them with the picture.
    const QColor shown = frozen.pixelColor(far_from_the_window);
    EXPECT_EQ(first_unfit(
                  frozen, stood,
                  [&](const QColor& pixel) { return MovingPicture::same_picture_colours(shown, pixel); },
                  "a colour of the picture's where one shows " + shown.name().toStdString()),
              "")
        << "where the main window stood, " << text_of(stood);
    EXPECT_EQ(trace.text().find(kGaveUpWaiting), std::string::npos) << trace.text();
  };
  for (int attempt = 1; attempt <= 2; ++attempt) {
    select_over_the_picture("selection " + std::to_string(attempt));
    if (HasFatalFailure()) return;
    escape_selection();
    if (HasFatalFailure()) return;
  }

  // A recording: the main window comes back grown by the saved-file bar.
  const QRect before = on_server(window);
  select_over_the_picture("selection of the recorded area");
  if (HasFatalFailure()) return;
  record_area(QRect(500, 300, 321, 241));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_until([&] { return on_server(window).height() > before.height(); }, 10000))
      << "the main window at " << text_of(on_server(window)) << ", before the recording " << text_of(before);
  select_over_the_picture("first selection after the recording");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FrozenScreen, ::testing::ValuesIn(stacking_desktops()), desktop_name);

// Over a still desktop the frozen screen holds the desktop where the main window, its frame and
// a shadow of it stood, on the first selection and on the first after each of two recordings,
// whose saved-file bar grew the window in a new frame; the frozen screen comes without korvel
// giving up waiting. Under xcompmgr with its own shadows the screen round the shown window shows
// the desktop too: xcompmgr can keep a shadow under the window's frame (platform/x11/
// compositing.h) and, as it drops it, draws anew only the window's own place: the shadow's outline
// stayed on the screen round the window until something else was drawn there, and on the frozen
// screen, most often after a recording. Whether xcompmgr keeps a shadow depends on its memory;
// there, before each selection, the test paints such an outline onto the screen itself, which
// stays until xcompmgr draws the place anew.
using StillDesktop = OnDesktop;

TEST_P(StillDesktop, ShowsTheDesktopWhereTheMainWindowStood) {
  constexpr int kRound = 40;
  open_over_grey(QPoint(420, 300));
  if (HasFatalFailure()) return;
  Korvel& window = *window_;
  const QRect grey = window_rect_of(x_.get(), desktop_->window());
  // The desktop as it is shown (jwm has a compositing manager draw a window the user is not working
  // with half see-through).
  const QPoint far_from_the_window(grey.left() + 10, grey.center().y());
  // xcompmgr (without fades, which draw over the painted outline) keeps a shadow only where it gives
  // none: under a window with alpha, whose frame shows nothing of its own; a frame with a title bar
  // or a border has a shadow of xcompmgr's, as every window has. Where xcompmgr holds no selection,
  // korvel cannot tell it from another compositing manager, and a shadow it keeps stays round the
  // shown window.
  const bool outline_to_mend = GetParam().compositor == CompositorKind::SoftShadows &&
                               qx::platform::x11::frame_adds_nothing(x_.get(), window.winId());
  const bool xcompmgr_known = outline_to_mend && !GetParam().compositor_first;
  // The ring round the shown window, its frame left out.
  const auto round_shown_window = [&](const std::string& when) {
    std::string unlike;
    const bool clean = wait_until(
        [&] {
          // Where the window lies now: a window manager can move it once it is shown again.
          const QRect frame = on_server(window);
          const QRect round = frame.adjusted(-kRound, -kRound, kRound, kRound).intersected(grey);
          const QImage screen = grab_screen(round);
          const QColor desktop = screen_pixel(far_from_the_window.x(), far_from_the_window.y());
          unlike.clear();
          for (int y = 0; y < screen.height() && unlike.empty(); ++y)
            for (int x = 0; x < screen.width() && unlike.empty(); ++x)
              if (!frame.contains(round.topLeft() + QPoint(x, y)) && !near(screen.pixelColor(x, y), desktop, 6))
                unlike = text_of(QRect(round.topLeft() + QPoint(x, y), QSize(1, 1))) + " is " +
                         screen.pixelColor(x, y).name().toStdString();
          return unlike.empty();
        },
        10000);
    EXPECT_TRUE(clean) << "round the main window " << when << ": " << unlike;
  };
  TraceCapture trace;
  const auto select_over_the_desktop = [&](const std::string& which) {
    SCOPED_TRACE(which);
    const QRect shown = on_server(window);
    const QRect stood = shown.adjusted(-kRound, -kRound, kRound, kRound).intersected(grey);
    if (outline_to_mend) {
      // Painted again while xcompmgr still draws what it was told of before (the window just shown).
      ASSERT_TRUE(wait_until(
          [&] {
            paint_ring_on_screen(x_.get(), shown, 20, 0x303030);
            QTest::qWait(50);
            return !near(grab_screen(QRect(shown.topLeft() - QPoint(10, 10), QSize(1, 1))).pixelColor(0, 0),
                         QColor(QRgb(kGrey)), 6);
          },
          5000))
          << "the outline painted round the main window";
    }
    start_selection();
    if (HasFatalFailure()) return;
    const QImage frozen = screenshot_label()->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(frozen.isNull());
    EXPECT_EQ(first_unlike(frozen, stood, frozen.pixelColor(far_from_the_window), 6), "")
        << "round where the main window stood";
    EXPECT_EQ(trace.text().find(kGaveUpWaiting), std::string::npos) << trace.text();
  };

  if (xcompmgr_known) round_shown_window("after the start");
  select_over_the_desktop("first selection");
  if (HasFatalFailure()) return;
  escape_selection();
  if (HasFatalFailure()) return;

  // Recordings of an area away from the window: each shows the window again grown by the saved-file
  // bar, in a frame of its own; a second one where xcompmgr may keep a shadow.
  const int recordings = xcompmgr_known ? 2 : 1;
  for (int recording = 1; recording <= recordings; ++recording) {
    const std::string after = "after recording " + std::to_string(recording);
    const QRect before = on_server(window);
    select_over_the_desktop("selection of the area of recording " + std::to_string(recording));
    if (HasFatalFailure()) return;
    record_area(QRect(60, 80, 321, 181));
    if (HasFatalFailure()) return;
    if (recording == 1)
      ASSERT_TRUE(wait_until([&] { return on_server(window).height() > before.height(); }, 10000))
          << "the main window at " << text_of(on_server(window)) << ", before the recording " << text_of(before);
    if (xcompmgr_known) round_shown_window(after);
    select_over_the_desktop("first selection " + after);
    if (HasFatalFailure()) return;
    escape_selection();
    if (HasFatalFailure()) return;
  }
}

// Without a compositing manager nothing is drawn round a window; the moving picture shows every
// place that is not drawn anew.
INSTANTIATE_TEST_SUITE_P(Desktops, StillDesktop, ::testing::ValuesIn(desktops_where([](const Desktop& d) {
                           return !d.tiles() && d.composited();
                         })),
                         desktop_name);

// bspwm tiles the main window and draws its border on the window itself, with no frame. Under a
// compositing manager the window stays on the screen, of no opacity, while the screen is taken:
// the frozen screen comes once its place, border and all, is seen drawn anew, not a second later
// when korvel gives up waiting (it traces that it did). The border, drawn away as the opacity
// went, was drawn before the window's own pixels went and so never counted, and korvel waited out
// the second on every selection.
using TilingDesktop = OnDesktop;

TEST_P(TilingDesktop, TheFrozenScreenComesOnceThePlaceWithTheBorderIsDrawnAnew) {
  const QRect screen(0, 0, DisplayWidth(x_.get(), DefaultScreen(x_.get())),
                     DisplayHeight(x_.get(), DefaultScreen(x_.get())));
  const QImage empty_desktop = grab_screen(screen);
  ASSERT_FALSE(empty_desktop.isNull());
  Korvel& window = open_window();
  const QSize own_size = window.size();
  ASSERT_TRUE(wait_until([&] { return on_server(window).width() > own_size.width(); }, 10000))
      << "bspwm did not tile the main window: " << text_of(on_server(window));
  const QRect stood = on_server(window);
  TraceCapture trace;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("selection " + std::to_string(attempt));
    ASSERT_TRUE(wait_until([&] { return on_server(window) == stood; }, 10000))
        << "the main window at " << text_of(on_server(window)) << ", tiled at first at " << text_of(stood);
    start_selection();
    if (HasFatalFailure()) return;
    const QImage frozen = screenshot_label()->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(frozen.isNull());
    std::string unlike;
    for (int y = stood.top(); y <= stood.bottom() && unlike.empty(); ++y)
      for (int x = stood.left(); x <= stood.right() && unlike.empty(); ++x)
        if (!near(frozen.pixelColor(x, y), empty_desktop.pixelColor(x, y), 6))
          unlike = std::to_string(x) + "," + std::to_string(y) + " is " + frozen.pixelColor(x, y).name().toStdString() +
                   ", not " + empty_desktop.pixelColor(x, y).name().toStdString();
    EXPECT_EQ(unlike, "") << "where the main window stood, " << text_of(stood);
    EXPECT_EQ(trace.text().find(kGaveUpWaiting), std::string::npos) << trace.text();
    escape_selection();
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, TilingDesktop,
                         ::testing::ValuesIn(desktops_where([](const Desktop& d) { return d.tiles(); })),
                         desktop_name);

}  // namespace
}  // namespace palvo::test
