// The recorder's own windows on the desktops users have: without a window manager, under openbox,
// under a compositing manager that draws shadows (picom) and under one that fades windows
// (xcompmgr); the frozen screen also under window managers that frame the main window otherwise
// (fvwm's title bar and border, icewm's two frames). Whatever the desktop does with our windows,
// the frozen screen of a selection holds none of them, the chosen area's inside shows the live
// screen until the recording starts, the frame is dragged by its inside, and the file is as bright
// as the screen.

#include <QPushButton>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "tests/app/recorded_file.h"
// Xlib comes last.
#include "tests/app/selection_fixture.h"
#include "tests/support/private_compositor.h"
#include "tests/support/private_window_manager.h"
#include "tests/support/x_moving_picture.h"

namespace palvo::test {
namespace {

struct Desktop {
  const char* name;
  std::optional<WindowManagerKind> window_manager;
  std::optional<CompositorKind> compositor;
};

constexpr WindowManagerKind kOpenbox = WindowManagerKind::Openbox;

void PrintTo(const Desktop& desktop, std::ostream* out) {
  *out << desktop.name;
}

const Desktop kDesktops[] = {
    {"Bare", std::nullopt, std::nullopt},
    {"Openbox", kOpenbox, std::nullopt},
    {"ShadowingCompositor", std::nullopt, CompositorKind::Shadows},
    {"FadingCompositor", kOpenbox, CompositorKind::Fades},
};

constexpr unsigned long kGrey = 0x808080;
constexpr unsigned long kDarkerGrey = 0x5A5A5A;

std::string text_of(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The first pixel of `picture` (or of its `area`) that is not near `colour`, as a text; empty
// when there is none.
std::string first_unlike(const QImage& picture, const QRect& area, const QColor& colour, int tolerance) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!near(picture.pixelColor(x, y), colour, tolerance))
        return std::to_string(x) + "," + std::to_string(y) + " is " + picture.pixelColor(x, y).name().toStdString() +
               ", not " + colour.name().toStdString();
  return std::string();
}

class OnEveryDesktop : public AreaChoosing, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    AreaChoosing::SetUp();
    if (GetParam().window_manager) manager_ = std::make_unique<PrivateWindowManager>(*GetParam().window_manager);
    if (GetParam().compositor) compositor_ = std::make_unique<PrivateCompositor>(*GetParam().compositor);
    open_x();
  }
  void TearDown() override {
    desktop_.reset();
    AreaChoosing::TearDown();
    compositor_.reset();
    manager_.reset();
  }

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<PrivateCompositor> compositor_;
  std::unique_ptr<ForeignWindow> desktop_;
};

TEST_P(OnEveryDesktop, OurWindowsLeaveNoTraceAndTheChosenInsideIsLive) {
  // A grey desktop, with the main window over it.
  desktop_ = std::make_unique<ForeignWindow>(QRect(20, 40, 1200, 640), kGrey);
  ASSERT_TRUE(wait_until([&] { return desktop_->viewable(); }));
  Korvel& window = open_window();
  window.move(400, 200);
  ASSERT_TRUE(wait_until([&] { return on_server(window).topLeft() == QPoint(400, 200); }, 10000))
      << "the main window at " << text_of(on_server(window));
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

INSTANTIATE_TEST_SUITE_P(Desktops, OnEveryDesktop, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

// Over a moving picture the frozen screen holds, where the main window and its shadow stood, only
// what the picture showed: beneath a window that goes, a video player draws again only with its
// next picture, and a compositing manager gives the window manager's frame a shadow of its own.
// Without the wait for the place's new picture the frozen screen held the whole main window or a
// black box; under shadows, the shadow's outline. xcompmgr with its own shadows and no fades can
// keep a shadow under a frame it saw sized before its mapping (platform/x11/compositing.h): unless
// the window says its opacity again, a dark box on the first selection after the start and on the
// first after a recording, whose saved-file bar grew the window, each in a new frame. fvwm's title
// bar and border, and the shadow picom gave the outer of icewm's two frames, stayed on the frozen
// screen while the main window was kept mapped and transparent inside them.
using FrozenScreen = OnEveryDesktop;

const Desktop kDesktopsUnderAPicture[] = {
    {"Bare", std::nullopt, std::nullopt},
    {"Openbox", kOpenbox, std::nullopt},
    {"OpenboxWithShadows", kOpenbox, CompositorKind::Shadows},
    {"OpenboxWithFades", kOpenbox, CompositorKind::Fades},
    {"OpenboxWithSoftShadows", kOpenbox, CompositorKind::SoftShadows},
    {"FvwmWithShadows", WindowManagerKind::Fvwm, CompositorKind::Shadows},
    {"IcewmWithShadows", WindowManagerKind::Icewm, CompositorKind::Shadows},
};

TEST_P(FrozenScreen, HoldsWhatAMovingPictureShowedWhereTheMainWindowStood) {
  // A slow picture: the place stays as the window left it for a good while unless the recorder
  // waits for the picture's next one.
  MovingPicture picture(QRect(20, 40, 1200, 640), std::chrono::milliseconds(150));
  ASSERT_TRUE(wait_until([&] { return picture.playing(); }));
  Korvel& window = open_window();
  window.move(400, 200);
  ASSERT_TRUE(wait_until([&] { return on_server(window).topLeft() == QPoint(400, 200); }, 10000))
      << "the main window at " << text_of(on_server(window));
  const QRect shown_picture = window_rect_of(x_.get(), picture.window());
  const auto select_over_the_picture = [&](const std::string& which) {
    SCOPED_TRACE(which);
    QTest::qWait(300);
    // Where the window stood, with the reach of a shadow round it.
    const QRect stood = on_server(window).adjusted(-24, -24, 24, 24).intersected(shown_picture);
    start_selection();
    if (HasFatalFailure()) return;
    const QImage frozen = screenshot_label()->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(frozen.isNull());
    EXPECT_EQ(MovingPicture::first_foreign_pixel(frozen, stood), "")
        << "where the main window stood, " << text_of(stood);
  };
  for (int attempt = 1; attempt <= 3; ++attempt) {
    select_over_the_picture("selection " + std::to_string(attempt));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && screenshot_label() == nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // A recording: the main window comes back grown by the saved-file bar.
  const QRect before = on_server(window);
  select_over_the_picture("selection of the recorded area");
  if (HasFatalFailure()) return;
  const QRect chosen(500, 300, 321, 241);
  choose_area(chosen.topLeft(), chosen.topLeft() + QPoint(chosen.width(), chosen.height()));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  std::string path;
  record_through_bar(path);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ASSERT_TRUE(wait_until([&] { return on_server(window).height() > before.height(); }, 10000))
      << "the main window at " << text_of(on_server(window)) << ", before the recording " << text_of(before);
  select_over_the_picture("first selection after the recording");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FrozenScreen, ::testing::ValuesIn(kDesktopsUnderAPicture),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvo::test
