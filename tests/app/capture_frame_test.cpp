// The capture frame on a real X server: its edge band, dragging and resizing within the screen,
// the input-only window over it where no compositing manager runs, with and without a window
// manager, and, while recording, a frame that neither takes clicks nor shows up inside a grab.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

#include "app/cap_rubber_band.h"
#include "app/cut_screen_dlg.h"
#include "app/frame_geometry.h"
#include "tests/app/qt_test_app.h"
// Xlib comes last.
#include "tests/app/desktop_helpers.h"
#include "tests/support/private_window_manager.h"
#include "tests/support/test_env.h"
#include "tests/support/x_errors.h"
#include "tests/support/x_request_count.h"

#include <X11/Xproto.h>
#undef CursorShape  // Xlib's constant, which hides the toolkit's type of that name

namespace {

using palvo::test::grab_screen;
using palvo::test::qt_test_app;
using palvo::test::wait_until;

TEST(FrameHitZone, TableOfAFrame200By150At100_100) {
  const struct {
    int screen_x, screen_y;
    FrameZone zone;
  } cases[] = {
      {104, 180, FrameZone::Left},    {180, 104, FrameZone::Top},         {104, 104, FrameZone::TopLeft},
      {295, 245, FrameZone::BottomRight}, {200, 175, FrameZone::Client},  {296, 104, FrameZone::TopRight},
      {295, 180, FrameZone::Right},   {200, 245, FrameZone::Bottom},      {104, 245, FrameZone::BottomLeft},
      {100, 105, FrameZone::Nowhere}, {108, 108, FrameZone::Client},      {107, 104, FrameZone::TopLeft},
      {108, 104, FrameZone::Top},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen_x << "," << c.screen_y);
    EXPECT_EQ(frame_hit_zone(c.screen_x - 100, c.screen_y - 100, 200, 150, true), c.zone);
  }
  EXPECT_EQ(frame_hit_zone(0, 5, 200, 150, true), FrameZone::Nowhere);
  EXPECT_EQ(frame_hit_zone(8, 8, 200, 150, true), FrameZone::Client);
  EXPECT_EQ(frame_hit_zone(4, 80, 200, 150, false), FrameZone::Nowhere);
  EXPECT_EQ(frame_hit_zone(100, 75, 200, 150, false), FrameZone::Nowhere);
}

TEST(FrameGeometry, ResizeKeepsTheMinimumAndTheScreen) {
  const QSize minimum(128, 96);
  const QSize screen(1280, 720);
  const QRect start(100, 100, 200, 150);
  const struct {
    FrameZone zone;
    QPoint delta;
    QRect result;
  } cases[] = {
      {FrameZone::Right, {50, 0}, {100, 100, 250, 150}},
      {FrameZone::Right, {5000, 0}, {100, 100, 1180, 150}},
      {FrameZone::Left, {-500, 0}, {0, 100, 300, 150}},
      {FrameZone::Left, {150, 0}, {172, 100, 128, 150}},
      {FrameZone::TopLeft, {-20, -30}, {80, 70, 220, 180}},
      {FrameZone::Top, {0, 100}, {100, 154, 200, 96}},
      {FrameZone::BottomRight, {2000, 2000}, {100, 100, 1180, 620}},
      {FrameZone::Bottom, {0, -1000}, {100, 100, 200, 96}},
      {FrameZone::Client, {30, 30}, {100, 100, 200, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.zone));
    EXPECT_EQ(resize_frame(start, c.zone, c.delta, minimum, screen), c.result);
  }
}

void send_mouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

struct ShownFrame {
  explicit ShownFrame(QRect geometry) {
    frame.setGeometry(geometry);
    frame.set_border_color(QColor(QStringLiteral("#3FA7FF")));
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  CutScreenDlg frame;
};

TEST(CaptureFrame, DragStopsAtTheScreenEdgesAndAnnouncesEveryStep) {
  qt_test_app();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  ShownFrame shown(QRect(300, 200, 200, 150));
  CutScreenDlg& frame = shown.frame;
  QSignalSpy moves(&frame, &CutScreenDlg::signal_move);

  send_mouse(&frame, QEvent::MouseButtonPress, QPoint(400, 275), Qt::LeftButton, Qt::LeftButton);
  send_mouse(&frame, QEvent::MouseMove, QPoint(450, 300), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(frame.pos(), QPoint(350, 225));
  send_mouse(&frame, QEvent::MouseMove, QPoint(-500, -400), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(frame.pos(), QPoint(0, 0));
  send_mouse(&frame, QEvent::MouseMove, QPoint(5000, 5000), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(frame.pos(), QPoint(screen.width() - 200, screen.height() - 150));
  send_mouse(&frame, QEvent::MouseButtonRelease, QPoint(5000, 5000), Qt::LeftButton, Qt::NoButton);
  send_mouse(&frame, QEvent::MouseMove, QPoint(600, 600), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(frame.pos(), QPoint(screen.width() - 200, screen.height() - 150));

  ASSERT_EQ(moves.count(), 3);
  EXPECT_EQ(moves.at(0).at(0).toPoint(), QPoint(350, 225));
  EXPECT_EQ(moves.at(1).at(0).toPoint(), QPoint(0, 0));
  EXPECT_EQ(moves.at(2).at(0).toPoint(), QPoint(screen.width() - 200, screen.height() - 150));
}

TEST(CaptureFrame, EdgeBandResizesWithinTheScreenAndNeverBelowTheMinimum) {
  qt_test_app();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  ShownFrame shown(QRect(300, 200, 200, 150));
  CutScreenDlg& frame = shown.frame;
  // the right edge, pulled far beyond the screen
  send_mouse(&frame, QEvent::MouseButtonPress, QPoint(497, 275), Qt::LeftButton, Qt::LeftButton);
  send_mouse(&frame, QEvent::MouseMove, QPoint(497 + 5000, 275), Qt::NoButton, Qt::LeftButton);
  send_mouse(&frame, QEvent::MouseButtonRelease, QPoint(497 + 5000, 275), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(frame.geometry(), QRect(300, 200, screen.width() - 300, 150));
  // the top-left corner, pushed past the bottom-right
  send_mouse(&frame, QEvent::MouseButtonPress, QPoint(303, 203), Qt::LeftButton, Qt::LeftButton);
  send_mouse(&frame, QEvent::MouseMove, QPoint(303 + 4000, 203 + 4000), Qt::NoButton, Qt::LeftButton);
  send_mouse(&frame, QEvent::MouseButtonRelease, QPoint(303 + 4000, 203 + 4000), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(frame.size(), QSize(128, 96));
  EXPECT_EQ(frame.geometry().right(), screen.width() - 1);
  EXPECT_EQ(frame.geometry().bottom(), 200 + 150 - 1);
}

TEST(CaptureFrame, MinimumSizeAndSignalMoveOnShowAndResize) {
  qt_test_app();
  CutScreenDlg frame;
  frame.move(120, 80);
  QSignalSpy moves(&frame, &CutScreenDlg::signal_move);
  frame.resize(100, 50);
  EXPECT_EQ(frame.size(), QSize(128, 96));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(wait_until([&] { return moves.count() >= 1; }));
  const int after_show = moves.count();
  EXPECT_EQ(moves.last().at(0).toPoint(), QPoint(120, 80));
  frame.resize(300, 200);
  ASSERT_TRUE(wait_until([&] { return moves.count() > after_show; }));
  EXPECT_EQ(moves.last().at(0).toPoint(), QPoint(120, 80));
}

TEST(CaptureFrame, TheCursorTellsWhatAPressWouldDo) {
  qt_test_app();
  ShownFrame shown(QRect(100, 100, 200, 150));
  CutScreenDlg& frame = shown.frame;
  const struct {
    QPoint at;  // screen position
    Qt::CursorShape shape;
  } cases[] = {
      {{104, 180}, Qt::SizeHorCursor},  {{295, 180}, Qt::SizeHorCursor},   {{180, 104}, Qt::SizeVerCursor},
      {{200, 245}, Qt::SizeVerCursor},  {{104, 104}, Qt::SizeFDiagCursor}, {{295, 245}, Qt::SizeFDiagCursor},
      {{296, 104}, Qt::SizeBDiagCursor}, {{104, 245}, Qt::SizeBDiagCursor}, {{200, 175}, Qt::SizeAllCursor},
  };
  for (const auto& c : cases) {
    send_mouse(&frame, QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(frame.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
  }
}

TEST(CaptureFrame, EditableModeSetsTheCursorAndTheInputMode) {
  qt_test_app();
  CutScreenDlg frame;
  EXPECT_TRUE(frame.is_editable());
  EXPECT_EQ(frame.cursor().shape(), Qt::SizeAllCursor);
  EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  frame.set_editable(false);
  EXPECT_EQ(frame.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowTransparentForInput));
  frame.set_editable(true);
  EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowTransparentForInput));
}

// A plain window that paints one colour and counts the presses it receives.
class Target : public QWidget {
 public:
  explicit Target(QColor colour) : colour_(colour) { setWindowFlags(Qt::FramelessWindowHint); }
  void set_colour(QColor colour) {
    colour_ = colour;
    update();
  }
  int presses = 0;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }
  void mousePressEvent(QMouseEvent*) override { ++presses; }

 private:
  QColor colour_;
};

bool xdotool(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

bool xdotool_click(QPoint at) {
  return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QStringLiteral("1")});
}

// A drag with the left button, in a few steps, as a hand makes it.
bool xdotool_drag(QPoint from, QPoint to) {
  const auto move = [](QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  };
  bool done = move(from);
  QTest::qWait(50);
  done = done && xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; done && step <= 4; ++step) {
    QTest::qWait(50);
    done = move(from + (to - from) * step / 4);
  }
  QTest::qWait(50);
  return done && xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// A window of one colour with a capture frame over it that, as in a recording, was shown while
// the area was confirmed and then switched to recording.
struct RecordingFrameOverWindow : testing::Test {
  const QColor below_colour{200, 0, 200};
  const QColor border{QStringLiteral("#3CFF00")};
  const QPoint inside{350, 275};
  const QPoint on_border{251, 275};

  void SetUp() override {
    qt_test_app();
    below = std::make_unique<Target>(below_colour);
    below->setGeometry(200, 150, 400, 300);
    below->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(below.get()));
    frame = std::make_unique<CutScreenDlg>();
    frame->setGeometry(250, 200, 200, 150);
    frame->set_border_color(QColor(QStringLiteral("#3FA7FF")));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->set_border_color(border);
    frame->set_editable(false);
    ASSERT_TRUE(frame->isVisible());
    // once the inside shows the window below, the frame has taken its recording shape
    ASSERT_TRUE(wait_until([&] {
      return palvo::test::screen_pixel(on_border.x(), on_border.y()) == border &&
             palvo::test::screen_pixel(inside.x(), inside.y()) == below_colour;
    }));
  }

  std::unique_ptr<Target> below;
  std::unique_ptr<CutScreenDlg> frame;
};

TEST_F(RecordingFrameOverWindow, ClicksReachTheWindowBelow) {
  for (QPoint at : {inside, on_border}) {
    const int before = below->presses;
    ASSERT_TRUE(xdotool_click(at));
    EXPECT_TRUE(wait_until([&] { return below->presses > before; })) << at.x() << "," << at.y();
  }

  // The control group: an editable frame takes the click itself.
  frame->set_editable(true);
  QTest::qWait(100);
  const int before = below->presses;
  ASSERT_TRUE(xdotool_click(inside));
  QTest::qWait(300);
  EXPECT_EQ(below->presses, before);
}

TEST_F(RecordingFrameOverWindow, AGrabOfTheInsideShowsOnlyTheWindowBelow) {
  EXPECT_EQ(palvo::test::screen_pixel(350, 201), border);
  // the area inside the border, as the recording grabs it, is the window below, pixel for pixel
  const QImage grabbed = grab_screen(QRect(254, 204, 192, 142));
  for (int y = 0; y < grabbed.height(); ++y) {
    for (int x = 0; x < grabbed.width(); ++x) {
      ASSERT_EQ(grabbed.pixelColor(x, y), below_colour) << x << "," << y;
    }
  }
}

// This X server has no compositing manager, where a see-through window shows black. The editable
// frame's inside is the live screen all the same, and a press there is the frame's: a drag by the
// inside moves it, a drag of its edge resizes it, and the window below gets no click.
TEST(CaptureFrame, WithoutACompositorTheEditableInsideIsTheLiveScreenAndTakesThePointer) {
  qt_test_app();
  Target below(QColor(200, 0, 200));
  below.setGeometry(200, 150, 400, 300);
  below.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
  ShownFrame shown(QRect(250, 200, 200, 150));
  CutScreenDlg& frame = shown.frame;
  const auto shows = [](QPoint at, QColor colour) {
    return wait_until([&] { return palvo::test::screen_pixel(at.x(), at.y()) == colour; }, 10000);
  };
  EXPECT_TRUE(shows({350, 275}, QColor(200, 0, 200)));
  // What lies below changes: the inside shows it.
  below.set_colour(QColor(0, 200, 200));
  EXPECT_TRUE(shows({350, 275}, QColor(0, 200, 200)))
      << "the inside shows " << palvo::test::screen_pixel(350, 275).name().toStdString();
  EXPECT_TRUE(shows({251, 275}, QColor(QStringLiteral("#3FA7FF"))));

  const struct {
    const char* what;
    QPoint from, to;
    QRect result;
  } drags[] = {
      {"the inside", {350, 275}, {400, 300}, {300, 225, 200, 150}},
      {"the right edge", {497, 300}, {557, 300}, {300, 225, 260, 150}},
  };
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.what);
    ASSERT_TRUE(xdotool_drag(drag.from, drag.to));
    EXPECT_TRUE(wait_until([&] { return frame.screen_pixels() == drag.result; }, 10000))
        << "the frame at " << frame.screen_pixels().x() << "," << frame.screen_pixels().y() << " "
        << frame.screen_pixels().width() << "x" << frame.screen_pixels().height();
  }
  EXPECT_EQ(below.presses, 0);
  // The inside follows the frame and stays live.
  EXPECT_TRUE(shows({500, 300}, QColor(0, 200, 200)));
}

// No compositing manager runs here: the editable frame is a ring, and an input-only window right
// above it (or above the window manager's frame round it) takes the pointer. Each step of a drag
// moves and restacks both; it asked the server for the window tree once or twice a step, a
// blocking round trip each, where the answer only changes as the window manager makes a new frame
// round the frame shown again.
class InputOnlyWindowOverTheFrame : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    qt_test_app();
    if (GetParam()) manager_ = std::make_unique<palvo::test::PrivateWindowManager>();
    x_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    x_.reset();
    manager_.reset();
  }

  std::unique_ptr<palvo::test::PrivateWindowManager> manager_;
  std::unique_ptr<Display, decltype(&XCloseDisplay)> x_{nullptr, XCloseDisplay};
};

TEST_P(InputOnlyWindowOverTheFrame, ADragAsksNothingOfTheWindowTreeAndItStaysRightAboveTheFrame) {
  palvo::test::TraceCapture trace;
  Display* x = x_.get();
  CutScreenDlg frame;
  frame.setGeometry(300, 200, 200, 150);
  frame.set_border_color(QColor(QStringLiteral("#3FA7FF")));
  const Window id = frame.winId();
  Window earlier_holder = 0;
  const auto input_only_right_above = [&] {
    return palvo::test::input_only_over(x, palvo::test::root_child_right_above(x, id), frame.screen_pixels());
  };
  for (int showing = 1; showing <= 3; ++showing) {
    SCOPED_TRACE("showing " + std::to_string(showing));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    if (GetParam()) {
      // A new frame of the window manager's at each showing.
      ASSERT_TRUE(wait_until([&] {
        const Window holder = palvo::test::root_child_of(x, id);
        return holder != id && holder != earlier_holder;
      }));
      earlier_holder = palvo::test::root_child_of(x, id);
    }
    EXPECT_TRUE(wait_until(input_only_right_above))
        << "right above the frame lies " << palvo::test::root_child_right_above(x, id);

    // A drag by the inside, its moves as they come one after another.
    const QPoint grip = frame.screen_pixels().center();
    const QPoint start = frame.screen_pixels().topLeft();
    constexpr int kSteps = 20;
    send_mouse(&frame, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send_mouse(&frame, QEvent::MouseMove, grip + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    palvo::test::XRequestCount tree_queries(id, X_QueryTree);
    ASSERT_TRUE(tree_queries.started());
    for (int step = 2; step <= kSteps; ++step)
      send_mouse(&frame, QEvent::MouseMove, grip + QPoint(step, step), Qt::NoButton, Qt::LeftButton);
    // Each query is a round trip: those made are in the count once the steps are done.
    const int queries = tree_queries.stop();
    send_mouse(&frame, QEvent::MouseButtonRelease, grip + QPoint(kSteps, kSteps), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(frame.screen_pixels().topLeft(), start + QPoint(kSteps, kSteps));
    EXPECT_EQ(queries, 0) << "window tree queries in " << kSteps - 1 << " steps of a drag";
    EXPECT_TRUE(wait_until(input_only_right_above))
        << "right above the frame lies " << palvo::test::root_child_right_above(x, id);

    frame.hide();
    ASSERT_TRUE(wait_until([&] { return !palvo::test::is_root_child(x, earlier_holder); }));
  }
  EXPECT_EQ(palvo::test::traced_x_errors(trace), 0) << trace.text();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, InputOnlyWindowOverTheFrame, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithOpenbox" : "WithoutManager");
                         });

TEST(CapRubberBand, DrawsItsPictureInsideABlueBorder) {
  qt_test_app();
  QWidget host;
  host.resize(300, 200);
  CapRubberBand band(QRubberBand::Rectangle, &host);
  EXPECT_TRUE(band.pixmap().isNull());
  band.setGeometry(20, 20, 100, 80);

  // without a picture: the border alone, the inside untouched
  QImage empty(band.size(), QImage::Format_ARGB32);
  empty.fill(Qt::transparent);
  band.render(&empty, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(empty.pixelColor(1, 40), QColor(QStringLiteral("#3FA7FF")));
  EXPECT_EQ(empty.pixelColor(50, 40).alpha(), 0);

  QPixmap picture(100, 80);
  picture.fill(Qt::red);
  band.setPixmap(picture);
  EXPECT_EQ(band.pixmap().size(), QSize(100, 80));
  QImage drawn(band.size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  band.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(drawn.pixelColor(50, 40), QColor(Qt::red));
  EXPECT_EQ(drawn.pixelColor(1, 40), QColor(QStringLiteral("#3FA7FF")));
}

}  // namespace
