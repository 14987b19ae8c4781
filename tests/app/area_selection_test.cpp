// Choosing an area through the real main window on a private X server, with the pointer and keys
// of xdotool, once without a window manager and once with one: the window under the pointer is
// lit up, a click puts the frame on it with the bar below, a drag in either direction gives the
// same frame, the magnifier shows the pixels under the pointer, and Escape gives the window back.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <string>

#include "app/cap_rubber_band.h"
#include "app/magnifierdlg.h"
#include "tests/app/recorded_file.h"
#include "tests/app/selection_fixture.h"
#include "tests/support/private_window_manager.h"

namespace palvo::test {
namespace {

const QColor kBand(0x3F, 0xA7, 0xFF);
constexpr unsigned long kForeignRgb = 0xFF00FF;

class AreaSelection : public AreaChoosing, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    AreaChoosing::SetUp();
    if (GetParam()) manager_ = std::make_unique<PrivateWindowManager>();
    open_x();
    Korvel& window = open_window();
    // Out of the way of the foreign window.
    window.move(1280 - window.width(), 720 - window.height());
    foreign_ = std::make_unique<ForeignWindow>(QRect(60, 80, 320, 200), kForeignRgb);
    ASSERT_TRUE(wait_until([&] { return foreign_->viewable(); }));
    QTest::qWait(200);
  }
  void TearDown() override {
    foreign_.reset();
    AreaChoosing::TearDown();
    manager_.reset();
  }

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<ForeignWindow> foreign_;
};

TEST_P(AreaSelection, AClickOnAWindowPutsTheFrameOnItAndTheBarBelow) {
  const QRect target = foreign_->outer_rect();
  const QPoint pointer = target.topLeft() + QPoint(1, target.height() / 2);  // beside the window's left edge
  const QImage before = grab_screen(QRect(0, 0, 1280, 720));
  start_selection();
  ASSERT_TRUE(move_pointer(pointer));

  // The band lies around the window, with the window's own colours inside it.
  ASSERT_TRUE(wait_until([&] { return screen_pixel(target.x() + 1, target.y() + 1) == kBand; }))
      << screen_pixel(target.x() + 1, target.y() + 1).name().toStdString();
  EXPECT_EQ(screen_pixel(target.right() - 1, target.bottom() - 1), kBand);
  EXPECT_EQ(screen_pixel(target.center().x(), target.center().y()), QColor(0xFF, 0x00, 0xFF));
  // The magnifier shows the still picture around the pointer, three times enlarged.
  auto* magnifier = screenshot_label()->findChild<magnifierdlg*>();
  ASSERT_TRUE(wait_until([&] { return magnifier->isVisible(); }));
  EXPECT_EQ(magnifier->pos(), magnifier_box_position(pointer, QSize(1280, 720)));
  const QImage zoom = magnifier->findChild<QLabel*>(QStringLiteral("label_zoom"))->pixmap(Qt::ReturnByValue).toImage();
  for (int dx : {-2, -1, 0, 1, 2})
    EXPECT_EQ(zoom.pixelColor(60 + 3 * dx, 45 + 3 * 2), before.pixelColor(pointer.x() + dx, pointer.y() + 2)) << dx;

  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  QTest::qWait(200);
  EXPECT_EQ(frame().geometry(), target);
  // No compositing manager here: the editable inside shows the chosen window, not black.
  EXPECT_EQ(screen_pixel(target.center().x(), target.center().y()), QColor(0xFF, 0x00, 0xFF));
  EXPECT_EQ(bar().pos(), QPoint(target.x() + (target.width() - bar().width()) / 2, target.y() + target.height()));
  EXPECT_EQ(window_->capture_state(), 100);
  EXPECT_EQ(screenshot_label(), nullptr);
  EXPECT_FALSE(window_->isVisible());
}

// A window that draws its own title bar keeps see-through shadow margins inside itself: a click on it
// frames and records what a person sees of it, the window less those margins (the whole window gave
// a file 52 pixels wider and higher).
TEST_P(AreaSelection, AClickOnAWindowWithItsOwnTitleBarFramesAndRecordsItWithoutItsShadow) {
  const QMargins shadow(26, 23, 26, 29);
  ForeignWindow own_title_bar(QRect(420, 100, 350, 200), 0x00FFFF, shadow);
  ASSERT_TRUE(
      wait_until([&] { return own_title_bar.viewable() && own_title_bar.outer_rect().size() == QSize(350, 200); }));
  const QRect seen = own_title_bar.outer_rect().marginsRemoved(shadow);
  start_selection();
  choose_area(seen.center(), seen.center());
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == seen; }))
      << "the frame at " << on_server(frame()).x() << "," << on_server(frame()).y() << " " << on_server(frame()).width()
      << "x" << on_server(frame()).height();
  std::string path;
  record_through_bar(path);
  if (HasFatalFailure()) return;
  // The 298 x 148 pixels seen less the frame's border of 4 on each side.
  std::map<std::string, std::string> file = probe(path);
  EXPECT_EQ(file["video.width"] + "x" + file["video.height"], "290x140");
}

TEST_P(AreaSelection, ADragUpAndLeftGivesTheSameFrameAsDownAndRight) {
  const QRect wanted(400, 150, 500, 350);
  struct Drag {
    QPoint from;
    QPoint to;
  };
  for (const Drag& drag : {Drag{wanted.topLeft(), wanted.topLeft() + QPoint(500, 350)},
                           Drag{wanted.topLeft() + QPoint(500, 350), wanted.topLeft()}}) {
    SCOPED_TRACE(drag.from.x() < drag.to.x() ? "down and right" : "up and left");
    start_selection();
    choose_area(drag.from, drag.to);
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    QTest::qWait(200);
    // Still there a moment later: a window manager must not have moved it.
    QTest::qWait(500);
    EXPECT_EQ(frame().geometry(), wanted);
    EXPECT_EQ(window_->capture_state(), 100);
    EXPECT_EQ(screenshot_label(), nullptr);
    // Back to the main window for the next drag.
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), "slot_cancel_select_area"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !frame().isVisible(); }));
  }
}

// Before the pointer first moves over the frozen screen, the magnifier counts what a click where it
// stands picks: the whole screen under the record button, on the first selection and on one after
// another window was hovered.
TEST_P(AreaSelection, TheReadoutBeforeThePointerMovesIsWhatAClickPicks) {
  const std::string whole_screen = QStringLiteral("1280 \u00D7 720").toStdString();
  const auto readout = [&] {
    return screenshot_label()->findChild<QLabel*>(QStringLiteral("label_resolution"))->text().toStdString();
  };
  for (const bool after_hover : {false, true}) {
    SCOPED_TRACE(after_hover ? "after a window was hovered" : "the first selection");
    if (after_hover) {
      start_selection();
      const QRect window = foreign_->outer_rect();
      ASSERT_TRUE(move_pointer(window.center()));
      const std::string window_size =
          (QString::number(window.width()) + QStringLiteral(" \u00D7 ") + QString::number(window.height()))
              .toStdString();
      ASSERT_TRUE(wait_until([&] { return readout() == window_size; })) << readout();
      ASSERT_TRUE(xdotool("key Escape"));
      ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 10000));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    start_selection();
    EXPECT_EQ(readout(), whole_screen);
    ASSERT_TRUE(xdotool("click 1"));
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    EXPECT_EQ(frame().geometry(), QRect(0, 0, 1280, 720));
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), "slot_cancel_select_area"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !frame().isVisible(); }));
  }
}

TEST_P(AreaSelection, EscapeGivesTheMainWindowBackWithoutAChange) {
  const int state = window_->capture_state();
  start_selection();
  ASSERT_TRUE(move_pointer(foreign_->outer_rect().center()));
  QTest::qWait(200);
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(wait_until([&] { return window_->isVisible() && screenshot_label() == nullptr; }));
  EXPECT_EQ(window_->capture_state(), state);
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(bar().isVisible());
}

// The frozen screen lies above every window each time it is shown, also above one made after the
// first selection, and a click on that window's picture chooses it. Without a window manager the
// layer shown a second time opened under such a window, which took the click.
TEST_P(AreaSelection, TheFrozenScreenLiesAboveAWindowMadeSinceTheLastSelection) {
  start_selection();
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(wait_until([&] { return window_->isVisible() && screenshot_label() == nullptr; }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ForeignWindow later(QRect(500, 120, 300, 220), 0x00FFFF);
  ASSERT_TRUE(wait_until([&] { return later.viewable(); }));
  QTest::qWait(200);

  start_selection();
  const Window layer = screenshot_label()->winId();
  EXPECT_TRUE(stacked_above(x_.get(), layer, later.window())) << "the frozen screen lies under the later window";
  const QRect target = later.outer_rect();
  choose_area(target.center(), target.center());
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  EXPECT_TRUE(wait_until([&] { return on_server(frame()) == target; }))
      << "the frame at " << on_server(frame()).x() << "," << on_server(frame()).y() << " " << on_server(frame()).width()
      << "x" << on_server(frame()).height();
  EXPECT_FALSE(later.received_button()) << "the click reached the later window";
}

// Whatever area is chosen, the bar lies above the frame and on the screen, and a click on its
// buttons records; so again after a recording and after a refused start. With a window manager
// the bar lay under the frame, which hides everything once the whole screen is chosen; a narrow
// area at a side edge pushed half the bar off the screen.
TEST_P(AreaSelection, TheBarLiesAboveTheFrameOnTheScreenAndItsButtonsRecord) {
  struct Choice {
    const char* what;
    QPoint from;
    QPoint to;     // the same point: a click
    bool refused;  // the start is refused (its folder is gone), and the next choice shows the bar anew
  };
  const Choice choices[] = {
      {"the whole screen, a click on the desktop", {700, 30}, {700, 30}, false},
      {"nearly the whole screen, its folder gone", {2, 2}, {1277, 717}, true},
      {"a narrow area at the left edge", {0, 300}, {130, 420}, false},
      {"a narrow area at the right edge", {1149, 300}, {1279, 420}, false},
      {"an area at the top edge", {500, 0}, {700, 150}, false},
      {"an area at the bottom edge", {500, 600}, {700, 719}, false},
      {"a small area", {600, 300}, {740, 400}, false},
  };
  auto* path = named_child<QLineEdit>(*window_, "lineEdit_path");
  const QString folder = path->text();
  Display* x = x_.get();
  const QRect screen(0, 0, 1280, 720);
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.what);
    start_selection();
    choose_area(choice.from, choice.to);
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    const Window bar_window = bar().winId();
    const Window frame_window = frame().winId();
    EXPECT_TRUE(wait_until([&] { return stacked_above(x, bar_window, frame_window); }))
        << "the bar lies under the frame";
    // No compositing manager runs: an input-only window over the frame takes the pointer for it,
    // right above it, also above the frame a window manager made anew for this showing.
    EXPECT_TRUE(wait_until([&] {
      return input_only_over(x, root_child_right_above(x, frame_window), frame().screen_pixels());
    })) << "the window right above the frame is " << root_child_right_above(x, frame_window);
    EXPECT_TRUE(wait_until([&] { return screen.contains(outer_rect_of(x, bar_window)); }))
        << "the bar at " << outer_rect_of(x, bar_window).x() << "," << outer_rect_of(x, bar_window).y();
    path->setText(choice.refused ? folder + QStringLiteral("/gone") : folder);
    click_on_bar(bar_button("pushButton_ok"));
    const std::string at_click = pointer_report(x, bar_window, frame_window) + ", the program's bar at " +
                                 std::to_string(bar().x()) + "," + std::to_string(bar().y()) + ", state " +
                                 std::to_string(window_->capture_state());
    if (choice.refused) {
      ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 104 && window_->isVisible(); }, 10000))
          << "the start was not clicked: " << at_click;
      continue;
    }
    ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 101; }, 10000))
        << "the start was not clicked: " << at_click << "; now " << window_->capture_state();
    EXPECT_TRUE(stacked_above(x, bar_window, frame_window)) << "the bar went under the recording's frame";
    click_on_bar(bar_button("pushButton_stop"));
    ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && window_->isVisible(); }, 10000));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, AreaSelection, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithOpenbox" : "WithoutManager");
                         });

}  // namespace
}  // namespace palvo::test
