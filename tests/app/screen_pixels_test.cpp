// The toolkit's pixels against the X screen's, as a table: a screen keeps its top-left corner in
// both and its size is scaled, a second screen beside the first is scaled from its own corner, and
// at a ratio of 2 an odd X pixel rounds as the toolkit rounds it.

#include <gtest/gtest.h>

#include "app/screen_pixels.h"

namespace {

TEST(ScreenPixels, EachScreenScalesFromItsOwnCorner) {
  const ScreenScale plain{QRect(0, 0, 1920, 1080), 1};
  const ScreenScale doubled{QRect(0, 0, 2560, 1440), 2};
  const ScreenScale right_of_it{QRect(2560, 0, 2560, 1440), 2};
  struct Case {
    const char* what;
    ScreenScale screen;
    QRect toolkit;
    QRect pixels;
  };
  const Case cases[] = {
      {"unscaled", plain, {50, 60, 100, 80}, {50, 60, 100, 80}},
      {"scaled by two", doubled, {50, 60, 100, 80}, {100, 120, 200, 160}},
      {"scaled by two, the second screen", right_of_it, {2600, 60, 100, 80}, {2640, 120, 200, 160}},
      {"the whole second screen", right_of_it, {2560, 0, 1280, 720}, {2560, 0, 2560, 1440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_screen_pixels(c.toolkit, c.screen), c.pixels);
    EXPECT_EQ(from_screen_pixels(c.pixels, c.screen), c.toolkit);
  }
  // A point between the toolkit's pixels lands on the X pixel it covers.
  EXPECT_EQ(to_screen_pixels(QPointF(50.5, 60.5), doubled), QPoint(101, 121));
  // Odd X pixels have no toolkit pixel of their own: they round to the next even one.
  EXPECT_EQ(to_screen_pixels(from_screen_pixels(QRect(101, 101, 521, 401), doubled), doubled),
            QRect(102, 102, 522, 402));
}

TEST(ScreenPixels, TheCoveringSizeReachesEveryPixel) {
  EXPECT_EQ(covering_size(QSize(128, 96), 1), QSize(128, 96));
  EXPECT_EQ(covering_size(QSize(128, 96), 2), QSize(64, 48));
  EXPECT_EQ(covering_size(QSize(128, 96), 1.5), QSize(86, 64));
  EXPECT_EQ(covering_size(QSize(129, 97), 2), QSize(65, 49));
}

}  // namespace
