// Choosing and recording an area on the desktops users have, each in a process of its own with an
// X server of its own: one X screen shown by two monitors under a window manager, a toolkit
// scaled by QT_SCALE_FACTOR, and a high-DPI screen (Xft.dpi) whose windows must keep their texts
// whole. What is framed, recorded, magnified and counted is in the screen's own pixels.

#include <QLabel>
#include <QPushButton>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/magnifierdlg.h"
#include "tests/app/recorded_file.h"
#include "tests/support/own_process.h"
#include "tests/support/x_screen_setup.h"
// Xlib comes last.
#include "tests/app/selection_fixture.h"
#include "tests/support/private_window_manager.h"
#include "tests/support/x_patch_window.h"
#include "tests/support/x_quadrant_window.h"

namespace palvo::test {
namespace {

constexpr unsigned long kForeignRgb = 0xFF00FF;
const QColor kBand(0x3F, 0xA7, 0xFF);

std::string text_of(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

struct Desktop {
  std::string screen;     // Xvfb's screen
  std::string resources;  // X resources, as `xrdb` loads them
  std::vector<std::pair<std::string, std::string>> toolkit_environment;
  std::vector<QRect> monitors;  // declared on the screen, the first the primary
  bool window_manager = false;
};

// The test's body first starts the test again in a process of its own, where SetUp makes the
// desktop before the toolkit connects.
class OnDesktop : public AreaChoosing {
 protected:
  explicit OnDesktop(Desktop desktop) : desktop_(std::move(desktop)) {}
  void SetUp() override {
    if (!in_own_process()) return;
    test_display() = TestDisplay{desktop_.screen, desktop_.resources};
    for (const auto& [name, value] : desktop_.toolkit_environment) ::setenv(name.c_str(), value.c_str(), 1);
    AreaChoosing::SetUp();
    for (size_t i = 0; i < desktop_.monitors.size(); ++i) {
      const QRect& m = desktop_.monitors[i];
      ASSERT_TRUE(declare_monitor(i == 0 ? "L" : "R", m.x(), m.y(), m.width(), m.height(), i == 0));
    }
    if (desktop_.window_manager) manager_ = std::make_unique<PrivateWindowManager>();
    open_x();
  }
  void TearDown() override {
    if (!in_own_process()) return;
    pictures_.clear();
    foreign_.reset();
    AreaChoosing::TearDown();
    manager_.reset();
  }

  // The main window at the bottom-right corner of the toolkit's screen, out of the way.
  Korvel& open_window_in_corner() {
    Korvel& window = open_window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.right() + 1 - window.width(), screen.bottom() + 1 - window.height());
    QTest::qWait(200);
    return window;
  }
  // A picture of four quadrants that the X server paints at `area`, in its own pixels.
  void show_picture(const QRect& area) {
    pictures_.push_back(std::make_unique<QuadrantWindow>(area.x(), area.y(), area.width(), area.height()));
  }
  // The file holds the picture of show_picture() at `size`: each quadrant's colour at its corner
  // and centre, with no border, no black edge and no bar.
  static void expect_picture(const std::string& path, QSize size) {
    std::map<std::string, std::string> file = probe(path);
    ASSERT_EQ(file["video.width"], std::to_string(size.width()));
    ASSERT_EQ(file["video.height"], std::to_string(size.height()));
    const QImage picture = frame_at(path, 0.1, size.width(), size.height());
    ASSERT_FALSE(picture.isNull());
    std::array<QColor, 4> colours;
    for (int q = 0; q < 4; ++q) colours[q] = QColor(kQuadrants[q].r, kQuadrants[q].g, kQuadrants[q].b);
    expect_quadrants(picture, colours);
  }

  Desktop desktop_;
  std::unique_ptr<PrivateWindowManager> manager_;
  std::vector<std::unique_ptr<QuadrantWindow>> pictures_;
  std::unique_ptr<ForeignWindow> foreign_;
};

// `xrandr --setmonitor` of two halves under openbox, which puts a full-screen window on one monitor.
const QRect kLeft(0, 0, 1280, 720);
const QRect kRight(1280, 0, 1280, 720);

class TwoMonitors : public OnDesktop {
 protected:
  TwoMonitors() : OnDesktop(Desktop{"2560x720x24", "", {}, {kLeft, kRight}, true}) {}
  void SetUp() override {
    OnDesktop::SetUp();
    if (!in_own_process() || HasFatalFailure()) return;
    open_window_in_corner();
  }
};

// The layer of a selection holds what each monitor showed when the record button was pressed,
// darkened or lit by the band: the left monitor shows it after what lay there has gone, the right
// one its own picture, not the left one's; the magnifier stays on the monitor it is over.
TEST_F(TwoMonitors, TheFrozenScreenCoversBothMonitorsEachWithItsOwnPicture) {
  if (!in_own_process()) return run_in_own_process();
  const QRect on_left(200, 150, 320, 200);
  const QRect on_right = QRect(200, 150, 320, 240).translated(kRight.topLeft());
  foreign_ = std::make_unique<ForeignWindow>(on_left, kForeignRgb);
  ASSERT_TRUE(wait_until([&] { return foreign_->viewable(); }));
  show_picture(on_right);
  QTest::qWait(200);
  const QImage before = grab_screen(QRect(0, 0, 2560, 720));
  start_selection();
  // What lay under the layer goes away; the layer must not change.
  foreign_.reset();
  pictures_.clear();
  QTest::qWait(300);

  EXPECT_EQ(text_of(on_server(*screenshot_label())), text_of(QRect(0, 0, 2560, 720)));
  const QImage shown = grab_screen(QRect(0, 0, 2560, 720));
  const auto frozen = [&](QPoint p) {
    const QColor was = before.pixelColor(p);
    const QColor is = shown.pixelColor(p);
    const QColor darkened(was.red() * 155 / 255, was.green() * 155 / 255, was.blue() * 155 / 255);
    return near(is, was, 6) || near(is, darkened, 6);
  };
  const QPoint spots[] = {on_left.center(),
                          on_left.topLeft() + QPoint(20, 20),
                          on_right.topLeft() + QPoint(80, 60),
                          on_right.topLeft() + QPoint(240, 60),
                          on_right.topLeft() + QPoint(80, 180),
                          on_right.topLeft() + QPoint(240, 180)};
  for (const QPoint& p : spots)
    EXPECT_TRUE(frozen(p)) << p.x() << "," << p.y() << " was " << before.pixelColor(p).name().toStdString()
                           << ", shows " << shown.pixelColor(p).name().toStdString();
  // The magnifier keeps to the monitor under the pointer: near the left one's right edge it
  // stands left of the pointer, not across the two.
  auto* magnifier = screenshot_label()->findChild<magnifierdlg*>();
  ASSERT_TRUE(move_pointer(QPoint(1250, 300)));
  EXPECT_TRUE(wait_until([&] { return magnifier->pos() == QPoint(1250 - 122, 300 + 40); }))
      << magnifier->pos().x() << "," << magnifier->pos().y();
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 10000));
}

// On the right monitor a drag frames and records what it surrounds, a click on a window frames
// that window, and a click on the desktop frames the whole screen; the bar lies on one monitor.
TEST_F(TwoMonitors, WhatIsChosenOnTheRightMonitorIsFramedAndRecorded) {
  if (!in_own_process()) return run_in_own_process();
  const QRect picture = QRect(100, 120, 320, 240).translated(kRight.topLeft());
  show_picture(picture);
  foreign_ = std::make_unique<ForeignWindow>(QRect(600, 150, 300, 200).translated(kRight.topLeft()), kForeignRgb);
  ASSERT_TRUE(wait_until([&] { return foreign_->viewable(); }));
  QTest::qWait(200);
  const QRect framed_picture = picture.adjusted(-4, -4, 4, 4);
  const QRect window = foreign_->outer_rect();
  const struct {
    const char* what;
    QPoint from, to;
    QRect frame;
  } choices[] = {
      {"a drag around the picture", framed_picture.topLeft(), framed_picture.bottomRight() + QPoint(1, 1),
       framed_picture},
      {"a click on the window", window.center(), window.center(), window},
      {"a click on the desktop", kRight.topLeft() + QPoint(1000, 600), kRight.topLeft() + QPoint(1000, 600),
       QRect(0, 0, 2560, 720)},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.what);
    start_selection();
    choose_area(choice.from, choice.to);
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    EXPECT_TRUE(wait_until([&] { return on_server(frame()) == choice.frame; }))
        << "the frame at " << text_of(on_server(frame()));
    const QRect bar_place = on_server(bar());
    EXPECT_TRUE(kLeft.contains(bar_place) || kRight.contains(bar_place)) << "the bar at " << text_of(bar_place);
    if (choice.frame == framed_picture) {
      std::string path;
      record_through_bar(path);
      if (HasFatalFailure()) return;
      expect_picture(path, picture.size());
      ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 10000));
      continue;
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), "slot_cancel_select_area"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !frame().isVisible(); }));
  }
}

// QT_SCALE_FACTOR=2: the toolkit's pixels are two screen pixels wide.
class ScaledByTwo : public OnDesktop {
 protected:
  ScaledByTwo() : OnDesktop(Desktop{"1600x900x24", "", {{"QT_SCALE_FACTOR", "2"}}, {}, false}) {}
};

// A drag of 328 x 248 screen pixels around a picture of 320 x 240 frames those pixels, the
// magnifier counts them and shows the screen pixels around the pointer, and the file holds the
// picture at its size; a click on the desktop frames the whole screen, whose recording is all of it
// inside a border of 4 screen pixels.
TEST_F(ScaledByTwo, ADragRecordsWhatItSurroundsInScreenPixelsAndTheDesktopIsTheWholeScreen) {
  if (!in_own_process()) return run_in_own_process();
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2);
  open_window_in_corner();
  const QRect picture(200, 400, 320, 240);
  show_picture(picture);
  QTest::qWait(200);
  const QRect framed = picture.adjusted(-4, -4, 4, 4);
  const QPoint end = framed.bottomRight() + QPoint(1, 1);

  start_selection();
  drag_holding(framed.topLeft(), end);
  auto* magnifier = screenshot_label()->findChild<magnifierdlg*>();
  auto* readout = magnifier->findChild<QLabel*>(QStringLiteral("label_resolution"));
  EXPECT_TRUE(wait_until([&] { return readout->text() == QStringLiteral("328 \u00D7 248"); }))
      << readout->text().toStdString();
  // The 40 x 30 screen pixels around the pointer, three times enlarged: the picture's yellow
  // corner up and left of the pointer, the desktop down and right of it.
  const QImage zoom = magnifier->findChild<QLabel*>(QStringLiteral("label_zoom"))->pixmap(Qt::ReturnByValue).toImage();
  const QPoint yellow_pixel = end + QPoint(-10, -10);  // the piece's (10, 5)
  ASSERT_EQ(zoom.size(), QSize(120, 90));
  const QColor yellow(255, 255, 0);
  EXPECT_EQ(zoom.pixelColor(3 * (yellow_pixel.x() - end.x() + 20) + 1, 3 * (yellow_pixel.y() - end.y() + 15) + 1)
                .name()
                .toStdString(),
            yellow.name().toStdString());
  EXPECT_NE(zoom.pixelColor(3 * 30 + 1, 3 * 25 + 1).name().toStdString(), yellow.name().toStdString());
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == framed; }))
      << "the frame at " << text_of(on_server(frame()));
  std::string path;
  record_through_bar(path);
  if (HasFatalFailure()) return;
  expect_picture(path, picture.size());

  ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 10000));
  start_selection();
  choose_area(QPoint(1300, 200), QPoint(1300, 200));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == QRect(0, 0, 1600, 900); }))
      << "the frame at " << text_of(on_server(frame()));
  // The border is the frame's outer 4 screen pixels; inside them lies what is recorded.
  QTest::qWait(200);
  EXPECT_EQ(root_pixel(x_.get(), 3, 700).name().toStdString(), kBand.name().toStdString());
  EXPECT_NE(root_pixel(x_.get(), 4, 700).name().toStdString(), kBand.name().toStdString());
  // The recording takes the whole screen inside the border.
  click_on_bar(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_recording(10000));
  EXPECT_EQ(std::to_string(window_->m_nCapWidth) + "x" + std::to_string(window_->m_nCapHeight), "1592x892");
  click_on_bar(bar_button("pushButton_stop"));
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103; }, 10000));
}

// A drag from an odd screen pixel, of an odd size, over a fine-grained picture: the readout, the
// frame and the file take exactly the screen pixels it surrounds, as at a scale of 1, though the
// toolkit's own units reach only every second one.
TEST_F(ScaledByTwo, ADragFromAnOddPixelTakesExactlyThePixelsItSurrounds) {
  if (!in_own_process()) return run_in_own_process();
  open_window_in_corner();
  const PatchWindow picture(200, 150, 630, 560);  // left of the main window
  QTest::qWait(200);
  const QRect chosen(301, 231, 521, 401);

  start_selection();
  drag_holding(chosen.topLeft(), chosen.topLeft() + QPoint(chosen.width(), chosen.height()));
  auto* readout = screenshot_label()->findChild<magnifierdlg*>()->findChild<QLabel*>(QStringLiteral("label_resolution"));
  EXPECT_TRUE(wait_until([&] { return readout->text() == QStringLiteral("521 \u00D7 401"); }))
      << readout->text().toStdString();
  // The band's border begins on the chosen pixels, not on the toolkit's nearest ones.
  const int middle = chosen.center().y();
  const auto band_at = [&](int x) { return root_pixel(x_.get(), x, middle) == kBand; };
  EXPECT_TRUE(wait_until([&] { return band_at(chosen.left()) && band_at(chosen.right()); }));
  EXPECT_NE(root_pixel(x_.get(), chosen.left() - 1, middle).name().toStdString(), kBand.name().toStdString());
  EXPECT_NE(root_pixel(x_.get(), chosen.right() + 1, middle).name().toStdString(), kBand.name().toStdString());
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == chosen; })) << "the frame at " << text_of(on_server(frame()));
  std::string path;
  record_through_bar(path);
  if (HasFatalFailure()) return;

  // The inside less its 4-pixel border, made even; its picture lies best at no offset.
  const QSize size(512, 392);
  const QPoint corner = chosen.topLeft() + QPoint(4, 4);
  const QImage recorded = frame_at(path, 0.1, size.width(), size.height());
  ASSERT_FALSE(recorded.isNull()) << "a picture of " << size.width() << "x" << size.height();
  const auto difference = [&](QPoint offset) {
    long sum = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        sum += std::abs(qGray(recorded.pixel(x, y)) - picture.grey(corner.x() + offset.x() + x, corner.y() + offset.y() + y));
    return sum / (size.width() * size.height());
  };
  QPoint best;
  long least = difference(best);
  std::string differences;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const long d = difference(QPoint(dx, dy));
      differences += " " + std::to_string(dx) + "," + std::to_string(dy) + ":" + std::to_string(d);
      if (d < least) {
        least = d;
        best = QPoint(dx, dy);
      }
    }
  EXPECT_EQ(best, QPoint(0, 0)) << "mean differences at offsets:" << differences;
}

// A toolkit scaled by a factor whose units reach only some of the screen's pixels: every second
// one at 2, two of every three at 1.5.
struct Scale {
  const char* name;
  const char* factor;  // QT_SCALE_FACTOR
};

void PrintTo(const Scale& scale, std::ostream* out) {
  *out << "QT_SCALE_FACTOR=" << scale.factor;
}

class ScaledToolkit : public OnDesktop, public ::testing::WithParamInterface<Scale> {
 protected:
  ScaledToolkit() : OnDesktop(Desktop{"2560x1440x24", "", {{"QT_SCALE_FACTOR", GetParam().factor}}, {}, false}) {}
  // A length of the toolkit's in X pixels, rounded as the toolkit rounds it.
  static int pixels_of(int toolkit) { return qRound(toolkit * QGuiApplication::primaryScreen()->devicePixelRatio()); }
};

// The main window, put on an X pixel the toolkit's units do not reach (by another program, as a
// window manager or the user's Alt+drag puts it), stays on it as its bar appears and goes, and
// when the bar appears while the window is hidden, as after a recording. It moved onto the
// toolkit's nearest place as it grew: 101,61 became 102,62 at 2 and 101,62 at 1.5.
TEST_P(ScaledToolkit, TheMainWindowKeepsItsPixelAsItsBarComesAndGoes) {
  if (!in_own_process()) return run_in_own_process();
  Korvel& window = open_window();
  const QPoint toolkit_place(200, 200);
  window.move(toolkit_place);
  ASSERT_TRUE(wait_until([&] {
    QGuiApplication::sync();
    return on_server(window).topLeft() == QPoint(pixels_of(200), pixels_of(200));
  }));
  const QPoint put(101, 61);
  XMoveWindow(x_.get(), window.winId(), put.x(), put.y());
  XSync(x_.get(), False);
  ASSERT_TRUE(wait_until([&] { return window.pos() != toolkit_place; })) << "the toolkit did not hear of the move";

  const struct {
    const char* what;
    std::function<void()> change;
    int height;  // the window's, in the toolkit's pixels
  } changes[] = {
      {"the bar appears", [&] { window.show_info_bar(kInfoBarShown); }, 302},
      {"the bar goes", [&] { window.show_info_bar(kInfoBarHidden); }, 266},
      {"the bar appears while the window is hidden",
       [&] {
         window.hide();
         window.show_info_bar(kInfoBarShown);
         window.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
       },
       302},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    if (HasFatalFailure()) return;
    ASSERT_EQ(window.height(), c.height);
    const QSize size(pixels_of(window.width()), pixels_of(c.height));
    ASSERT_TRUE(wait_until([&] {
      QGuiApplication::sync();
      return on_server(window).size() == size;
    })) << "the window is "
        << text_of(on_server(window));
    EXPECT_EQ(text_of(on_server(window)), text_of(QRect(put, size)));
  }
}

// The frozen screen of a selection covers the X screen exactly, at the first selection, which
// makes its window, and at the next: at 1.5 it was 2561 pixels wide on a screen of 2560, the
// toolkit's nearest width.
TEST_P(ScaledToolkit, TheFrozenScreenCoversTheScreenExactly) {
  if (!in_own_process()) return run_in_own_process();
  open_window_in_corner();
  const QRect screen(0, 0, 2560, 1440);
  for (const char* selection : {"the first selection", "the next one"}) {
    SCOPED_TRACE(selection);
    start_selection();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(wait_until([&] {
      QGuiApplication::sync();
      return on_server(*screenshot_label()) == screen;
    })) << "the frozen screen at "
        << text_of(on_server(*screenshot_label()));
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 10000));
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledToolkit, ::testing::Values(Scale{"Two", "2"}, Scale{"OneAndAHalf", "1.5"}),
                         [](const ::testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });

// A screen of 192 DPI with the toolkit's automatic scaling asked for.
class HighDpiScreen : public OnDesktop {
 protected:
  HighDpiScreen()
      : OnDesktop(Desktop{"1600x900x24", "Xft.dpi:\t192\n", {{"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}, {}, false}) {}
};

// The window grows with its fonts: every caption fits into its place.
TEST_F(HighDpiScreen, TheMainWindowGrowsWithItsTextsAndCutsNone) {
  if (!in_own_process()) return run_in_own_process();
  Korvel& window = open_window();
  const QRect on_screen = on_server(window);
  EXPECT_GE(on_screen.width(), 2 * 367) << "the window is " << on_screen.width() << " pixels wide";
  int captions = 0;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(&window)) continue;
    ++captions;
    const QFontMetrics metrics = label->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
        << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
    EXPECT_LE(metrics.height(), label->contentsRect().height()) << label->objectName().toStdString();
  }
  EXPECT_GE(captions, 8);
}

}  // namespace
}  // namespace palvo::test
