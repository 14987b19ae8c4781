// The pointer's look over the editable capture frame, as the X server shows it: at each corner and
// edge the cursor of the resize a press there starts, inside it the move cursor. The same where a
// compositing manager runs (the frame is see-through and takes the pointer itself) and where none
// runs (an input-only window over the frame takes it).

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <memory>
#include <string>

#include "app/cut_screen_dlg.h"
#include "tests/app/qt_test_app.h"
// Xlib comes last.
#include "tests/app/desktop_helpers.h"
#include "tests/support/private_compositor.h"

#include <X11/extensions/Xfixes.h>

namespace palvo::test {
namespace {

// The name of the cursor the server shows now: the toolkit names each X cursor it makes after its
// shape ("size_fdiag" for Qt::SizeFDiagCursor). Empty for a cursor without a name.
std::string shown_cursor(Display* d) {
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return "(none)";
  const std::string name = image->name != nullptr ? image->name : "";
  XFree(image);
  return name;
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
  CutScreenDlg frame;
  frame.setGeometry(100, 100, 200, 150);
  frame.set_border_color(QColor(QStringLiteral("#3FA7FF")));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const struct {
    const char* where;
    QPoint at;  // screen position
    const char* cursor;
  } cases[] = {
      // each unlike the one before, so that a cursor left from the last point cannot pass
      {"top-left corner", {104, 104}, "size_fdiag"},
      {"top-right corner", {296, 104}, "size_bdiag"},
      {"bottom-right corner", {295, 245}, "size_fdiag"},
      {"bottom-left corner", {104, 245}, "size_bdiag"},
      {"left edge", {104, 180}, "size_hor"},
      {"top edge", {180, 104}, "size_ver"},
      {"right edge", {295, 180}, "size_hor"},
      {"bottom edge", {200, 245}, "size_ver"},
      {"inside", {200, 175}, "size_all"},
      {"the border at the top-left", {101, 101}, "size_fdiag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(move_pointer(c.at));
    std::string shown;
    EXPECT_TRUE(wait_until([&] { return (shown = shown_cursor(x_.get())) == c.cursor; }))
        << "the pointer at " << c.at.x() << "," << c.at.y() << " shows \"" << shown << "\", not \"" << c.cursor << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FrameCursors, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithACompositingManager" : "WithoutOne");
                         });

}  // namespace
}  // namespace palvo::test
