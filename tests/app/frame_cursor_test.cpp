// The pointer's look over the editable capture frame, as the X server shows it: at each corner and
// edge the cursor of the resize a press there starts, inside it the move cursor. The same where a
// compositing manager runs (the frame is see-through and takes the pointer itself) and where none
// runs (an input-only window over the frame takes it).

#include <gtest/gtest.h>

#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cut_screen_dlg.h"
#include "tests/app/qt_test_app.h"
// Xlib comes last.
#include "tests/app/desktop_helpers.h"
#include "tests/support/private_compositor.h"

#include <X11/extensions/Xfixes.h>
#undef CursorShape  // Xlib's constant, which hides the toolkit's type of that name

namespace palvo::test {
namespace {

// The cursor the server shows now, as the user sees it: its picture and hot spot. Compared
// picture by picture, so that the test holds whatever cursor theme the machine has, or none.
struct CursorLook {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  unsigned long serial = 0;  // changes with each cursor the server shows
  std::vector<unsigned long> pixels;
  bool operator==(const CursorLook& o) const {
    return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && pixels == o.pixels;
  }
};

CursorLook shown_cursor(Display* d) {
  CursorLook look;
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return look;
  look.width = image->width;
  look.height = image->height;
  look.xhot = image->xhot;
  look.yhot = image->yhot;
  look.serial = image->cursor_serial;
  look.pixels.assign(image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height);
  XFree(image);
  return look;
}

class FrameCursors : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    qt_test_app();
    x_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x_, nullptr);
    int event_base = 0, error_base = 0;
    ASSERT_TRUE(XFixesQueryExtension(x_.get(), &event_base, &error_base));
    if (GetParam()) compositor_ = std::make_unique<PrivateCompositor>(CompositorKind::Shadows);
  }

  std::unique_ptr<Display, decltype(&XCloseDisplay)> x_{nullptr, XCloseDisplay};
  std::unique_ptr<PrivateCompositor> compositor_;
};

// Each corner shows the toolkit's cursor of its diagonal, as the frame itself does: where no
// compositing manager ran, the top-left corner showed the bottom-right corner's cursor (an arrow
// into the opposite corner) and the top-right the bottom-left one's.
TEST_P(FrameCursors, EachCornerAndEdgeShowsTheCursorOfWhatAPressThereDoes) {
  // How the toolkit's cursor of each shape looks here: shown by a window of its own.
  std::map<Qt::CursorShape, CursorLook> toolkit;
  for (const Qt::CursorShape shape :
       {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeAllCursor}) {
    QWidget sample;
    sample.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    sample.setGeometry(600, 500, 40, 40);
    sample.setCursor(QCursor(shape));
    sample.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample));
    ASSERT_TRUE(move_pointer({1000, 650}));  // over the root, with the server's own cursor
    QTest::qWait(50);
    const unsigned long before = shown_cursor(x_.get()).serial;
    ASSERT_TRUE(move_pointer({620, 520}));
    ASSERT_TRUE(wait_until([&] { return shown_cursor(x_.get()).serial != before; })) << "no cursor for " << shape;
    QTest::qWait(50);
    toolkit[shape] = shown_cursor(x_.get());
  }

  CutScreenDlg frame;
  frame.setGeometry(100, 100, 200, 150);
  frame.set_border_color(QColor(QStringLiteral("#3FA7FF")));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const struct {
    const char* where;
    QPoint at;  // screen position
    Qt::CursorShape cursor;
  } cases[] = {
      // each unlike the one before, so that a cursor left from the last point cannot pass
      {"top-left corner", {104, 104}, Qt::SizeFDiagCursor},
      {"top-right corner", {296, 104}, Qt::SizeBDiagCursor},
      {"bottom-right corner", {295, 245}, Qt::SizeFDiagCursor},
      {"bottom-left corner", {104, 245}, Qt::SizeBDiagCursor},
      {"left edge", {104, 180}, Qt::SizeHorCursor},
      {"top edge", {180, 104}, Qt::SizeVerCursor},
      {"right edge", {295, 180}, Qt::SizeHorCursor},
      {"bottom edge", {200, 245}, Qt::SizeVerCursor},
      {"inside", {200, 175}, Qt::SizeAllCursor},
      {"the border at the top-left", {101, 101}, Qt::SizeFDiagCursor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(move_pointer(c.at));
    EXPECT_TRUE(wait_until([&] { return shown_cursor(x_.get()) == toolkit[c.cursor]; }))
        << "the pointer at " << c.at.x() << "," << c.at.y() << " does not show the toolkit's cursor " << c.cursor;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FrameCursors, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithACompositingManager" : "WithoutOne");
                         });

}  // namespace
}  // namespace palvo::test
