// The magnifier: where it stands, what it says and what it shows.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include "app/magnifierdlg.h"
#include "tests/app/qt_test_app.h"

namespace {

using palvo::test::qt_test_app;

TEST(Magnifier, PlacementBesideTheCursor) {
  const QSize screen(1920, 1080);
  const struct {
    QPoint cursor;
    QPoint box;
  } cases[] = {
      {{500, 400}, {502, 440}},   {{1850, 400}, {1728, 440}}, {{500, 1000}, {502, 860}},
      {{1790, 950}, {1792, 990}},  // exactly 130 from the right and bottom edges: no flip
      {{1791, 951}, {1669, 811}},
  };
  for (const auto& c : cases) EXPECT_EQ(magnifier_box_position(c.cursor, screen), c.box);
}

TEST(Magnifier, ResolutionText) {
  qt_test_app();
  magnifierdlg box;
  auto* label = box.findChild<QLabel*>(QStringLiteral("label_resolution"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().isEmpty());
  box.set_resolution(320, 240);
  EXPECT_EQ(label->text(), QString::fromUtf8("320 \xC3\x97 240"));
  box.set_resolution(0, 0);
  EXPECT_EQ(label->text(), QString::fromUtf8("0 \xC3\x97 0"));
  box.set_resolution(12345, 7);
  EXPECT_EQ(label->text(), QString::fromUtf8("12345 \xC3\x97 7"));
}

QPixmap white_screenshot_with_red_at(QSize size, QPoint red) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixelColor(red, Qt::red);
  return QPixmap::fromImage(image);
}

TEST(Magnifier, TheCursorsPixelLandsUnderTheCrossHair) {
  qt_test_app();
  magnifierdlg box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_EQ(box.size(), QSize(122, 122));
  const QPoint cursor(300, 200);
  box.set_zoom_pixmap(magnifier_piece(white_screenshot_with_red_at(QSize(640, 480), cursor), cursor));

  auto* zoom = box.findChild<QLabel*>(QStringLiteral("label_zoom"));
  ASSERT_NE(zoom, nullptr);
  const QImage shown = zoom->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_EQ(shown.size(), QSize(120, 90));
  // the red pixel, enlarged three times without smoothing, fills (60, 45) to (62, 47)
  for (int y = 44; y <= 48; ++y) {
    for (int x = 59; x <= 63; ++x) {
      const bool inside = x >= 60 && x <= 62 && y >= 45 && y <= 47;
      EXPECT_EQ(shown.pixelColor(x, y), inside ? QColor(Qt::red) : QColor(Qt::white)) << x << "," << y;
    }
  }
  // and that is where the two cross-hair bars cross
  auto* across = box.findChild<QFrame*>(QStringLiteral("frame"));
  auto* down = box.findChild<QFrame*>(QStringLiteral("frame_2"));
  ASSERT_TRUE(across && down);
  EXPECT_EQ(across->geometry().intersected(down->geometry()), QRect(60, 45, 3, 3));
  EXPECT_EQ(zoom->parentWidget(), across->parentWidget());
  EXPECT_EQ(zoom->geometry(), QRect(0, 0, 120, 90));
}

TEST(Magnifier, NearTheEdgeThePieceIsPaddedNotStretched) {
  qt_test_app();
  const QPixmap screenshot = white_screenshot_with_red_at(QSize(640, 480), QPoint(0, 0));
  const struct {
    QPoint cursor;
    QRect white;  // where the screenshot lies inside the 40 x 30 piece
  } cases[] = {
      {{0, 0}, {20, 15, 20, 15}},
      {{639, 479}, {0, 0, 21, 16}},
      {{5, 200}, {15, 0, 25, 30}},
  };
  for (const auto& c : cases) {
    const QImage piece = magnifier_piece(screenshot, c.cursor).toImage();
    ASSERT_EQ(piece.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const QColor expected = !c.white.contains(x, y)      ? QColor(Qt::black)
                                : (QPoint(x, y) + c.cursor - QPoint(20, 15) == QPoint(0, 0))
                                    ? QColor(Qt::red)
                                    : QColor(Qt::white);
        ASSERT_EQ(piece.pixelColor(x, y), expected) << c.cursor.x() << "," << c.cursor.y() << " at " << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(magnifier_piece(QPixmap(), QPoint(5, 5)).isNull());
}

}  // namespace
