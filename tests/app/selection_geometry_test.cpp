// The rules of choosing an area, as tables: windows cut to the screen, the window under the
// pointer, the rectangle of a drag, and where the control bar stands, on one monitor and on several.

#include <gtest/gtest.h>

#include "app/selection_geometry.h"

namespace {

TEST(SelectionGeometry, WindowRectanglesAreCutToThePrimaryScreen) {
  struct Case {
    const char* what;
    ScreenRect root;
    QRect screen;
    ScreenRect want;
  };
  const QRect primary(0, 0, 1920, 1080);
  const Case cases[] = {
      {"inside", {10, 20, 300, 400}, primary, {10, 20, 300, 400}},
      {"partly off left and top", {-30, -8, 200, 100}, primary, {0, 0, 200, 100}},
      {"partly off right and bottom", {1800, 1000, 2100, 1200}, primary, {1800, 1000, 1920, 1080}},
      {"wholly right of the screen is empty", {2000, 10, 2400, 300}, primary, {2000, 10, 1920, 300}},
      {"wholly below the screen is empty", {10, 1100, 200, 1300}, primary, {10, 1100, 200, 1080}},
      {"a primary screen not at the origin", {1930, 20, 2100, 200}, QRect(1920, 0, 1280, 1024), {10, 20, 180, 200}},
      {"a window on the screen left of it", {100, 100, 500, 500}, QRect(1920, 0, 1280, 1024), {0, 100, -1420, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenRect got = clamp_to_screen(c.root, c.screen);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }
}

TEST(SelectionGeometry, TheTopmostWindowHoldingThePointerIsHovered) {
  const std::vector<WindowEntry> windows = {
      {"", 1, {100, 100, 300, 200}},  // topmost
      {"", 2, {150, 150, 600, 500}},
      {"", 3, {2000, 10, 1920, 300}},  // cut away: off the screen
      {"", 4, {0, 0, 1920, 1080}},     // the whole screen, last
  };
  struct Case {
    QPoint point;
    unsigned long want;
  };
  const Case cases[] = {
      {{100, 100}, 1}, {{299, 199}, 1}, {{300, 199}, 2}, {{299, 200}, 2}, {{160, 160}, 1},
      {{599, 499}, 2}, {{600, 499}, 4}, {{1919, 20}, 4}, {{0, 0}, 4},
  };
  for (const Case& c : cases) {
    const WindowEntry* hit = hovered_window(windows, c.point);
    ASSERT_NE(hit, nullptr) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(hit->window, c.want) << c.point.x() << "," << c.point.y();
  }
  EXPECT_EQ(hovered_window(windows, QPoint(1920, 20)), nullptr);
  EXPECT_EQ(hovered_window(windows, QPoint(-1, 5)), nullptr);
  EXPECT_EQ(hovered_window({}, QPoint(5, 5)), nullptr);
}

TEST(SelectionGeometry, ADragSpansTheSameRectangleInEveryDirection) {
  const QRect want(100, 50, 300, 200);
  for (const auto& points : {std::pair<QPoint, QPoint>{{100, 50}, {400, 250}},
                             std::pair<QPoint, QPoint>{{400, 250}, {100, 50}},
                             std::pair<QPoint, QPoint>{{400, 50}, {100, 250}},
                             std::pair<QPoint, QPoint>{{100, 250}, {400, 50}}})
    EXPECT_EQ(drag_rectangle(points.first, points.second), want);
  EXPECT_EQ(drag_rectangle({7, 9}, {7, 9}), QRect(7, 9, 0, 0));
}

TEST(SelectionGeometry, TheControlBarStandsBelowAboveOrInsideTheFrame) {
  struct Case {
    const char* what;
    QPoint frame_pos;
    QSize frame;
    QPoint want;
  };
  const QSize bar(200, 40);
  const QSize screen(1920, 1080);
  const Case cases[] = {
      {"room below: below, centred", {100, 100}, {400, 300}, {200, 400}},
      {"odd width difference truncates", {100, 100}, {401, 300}, {200, 400}},
      {"narrower than the bar: centred to the left", {100, 100}, {101, 300}, {51, 400}},
      {"touching the bottom: above", {100, 780}, {400, 300}, {200, 740}},
      {"exactly room below: below", {100, 740}, {400, 300}, {200, 1040}},
      {"as tall as the screen: inside the top", {0, 0}, {1920, 1080}, {860, 0}},
      {"taller than the room with the bar: inside the top", {0, 10}, {400, 1045}, {100, 10}},
      {"near the top and reaching the bottom: inside the top", {0, 30}, {400, 1020}, {100, 30}},
      {"narrower than the bar at the left edge: in from the edge", {0, 500}, {128, 96}, {0, 596}},
      {"narrower than the bar at the right edge: in from the edge", {1792, 500}, {128, 96}, {1720, 596}},
      {"narrow in a top corner, as tall as the screen: inside the top", {1792, 0}, {128, 1080}, {1720, 0}},
      {"narrow in a bottom corner: above", {0, 984}, {128, 96}, {0, 944}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(control_bar_position(c.frame_pos, c.frame, bar, screen), c.want);
  }
}

// Monitors side by side, the right one less tall: the bar keeps to the monitor that shows most of
// the frame and follows the rules for the part of the frame it shows.
TEST(SelectionGeometry, OnMonitorsTheBarKeepsToTheOneShowingMostOfTheFrame) {
  const std::vector<QRect> monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
  const QSize bar(200, 40);
  struct Case {
    const char* what;
    QRect frame;
    QPoint want;
  };
  const Case cases[] = {
      {"on the left one: below, centred", {100, 100, 400, 300}, {200, 400}},
      {"on the right one: below, centred", {2020, 100, 400, 300}, {2120, 400}},
      {"touching the right one's bottom, room below on the screen: above", {2000, 500, 400, 220}, {2100, 460}},
      {"the whole screen: inside the top of the first", {0, 0, 3200, 1080}, {860, 0}},
      {"mostly on the right one: centred on its part there", {1820, 100, 400, 300}, {1970, 400}},
      {"as tall as the right one: inside its top", {2200, 0, 400, 720}, {2300, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(control_bar_position(c.frame, bar, monitors), c.want);
  }
  // One monitor: the rules as they are for the screen.
  EXPECT_EQ(control_bar_position(QRect(100, 780, 400, 300), bar, {QRect(0, 0, 1920, 1080)}), QPoint(200, 740));
}

}  // namespace
