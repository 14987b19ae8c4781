// The desktop-wide hotkeys through the real main window, typed with xdotool while another
// program has the focus: a whole recording with F9, F10 and F11, Escape, a hotkey set in its
// field, and keys a field refuses.

#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <string>

#include "tests/app/korvel_fixture.h"
#include "tests/app/desktop_helpers.h"

namespace palvo::test {
namespace {

// The quadrants, with the frame's inside exactly on them; the foreign window beside them.
const QRect kInside(200, 150, 322, 242);
const QRect kForeign(700, 120, 300, 200);
const QColor kPausedBorder(0xFF, 0x00, 0x00);

class KorvelHotkeys : public KorvelTest {
 protected:
  void SetUp() override {
    KorvelTest::SetUp();
    if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  }
  void choose_area() {
    if (!quadrants_) show_quadrants(kInside);
    place_frame(kInside);
  }
  void key(const std::string& name) { ASSERT_TRUE(xdotool("key " + name)); }
  bool state_becomes(int state) {
    return wait_until([&] { return window_->capture_state() == state; }, 10000);
  }
  // A field of the main window with the keyboard focus, as a click gives it.
  QLineEdit& focus_field(const char* name) {
    QLineEdit& field = *named_child<QLineEdit>(*window_, name);
    window_->activateWindow();
    field.setFocus();
    EXPECT_TRUE(wait_until([&] { return field.hasFocus(); }));
    QTest::qWait(100);
    return field;
  }
};

TEST_F(KorvelHotkeys, AWholeRecordingRunsOnHotkeysWhileAnotherProgramHasTheFocus) {
  open_window();
  choose_area();
  ForeignWindow foreign(kForeign, 0x00FF00);
  ASSERT_TRUE(wait_until([&] { return foreign.viewable(); }));
  foreign.take_focus();
  const size_t files_before = files_in(output_dir_).size();

  key("F9");
  ASSERT_TRUE(state_becomes(101));
  QTest::qWait(700);
  key("F10");
  ASSERT_TRUE(state_becomes(102));
  const QPoint border = frame().pos() + QPoint(1, 1);
  EXPECT_TRUE(wait_until([&] { return screen_pixel(border.x(), border.y()) == kPausedBorder; }));
  // The focused program got its key as well.
  EXPECT_TRUE(wait_until([&] { return foreign.received_key(0xffc7 /* F10 */); }));

  key("F9");
  ASSERT_TRUE(state_becomes(101));
  QTest::qWait(500);
  key("F10");
  ASSERT_TRUE(state_becomes(102));
  key("F11");
  ASSERT_TRUE(state_becomes(103));
  EXPECT_TRUE(wait_until([&] { return files_in(output_dir_).size() == files_before + 1; }));
  EXPECT_FALSE(frame().isVisible());
}

TEST_F(KorvelHotkeys, EscapeCancelsAChosenAreaAndNothingElse) {
  open_window();
  choose_area();
  key("Escape");
  ASSERT_TRUE(state_becomes(103));
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(window_->isVisible());

  // While recording Escape changes nothing.
  choose_area();
  key("F9");
  ASSERT_TRUE(state_becomes(101));
  key("Escape");
  QTest::qWait(500);
  EXPECT_EQ(window_->capture_state(), 101);
  EXPECT_TRUE(frame().isVisible());
  key("F11");
  EXPECT_TRUE(state_becomes(103));
}

TEST_F(KorvelHotkeys, ALetterSetInTheEndFieldStopsARecordingFromAnywhere) {
  open_window();
  QLineEdit& end = focus_field("lineEdit_sc_end");
  key("a");
  ASSERT_TRUE(wait_until([&] { return end.text() == QStringLiteral("A"); }));

  choose_area();
  ForeignWindow foreign(kForeign, 0x00FF00);
  ASSERT_TRUE(wait_until([&] { return foreign.viewable(); }));
  foreign.take_focus();
  key("F9");
  ASSERT_TRUE(state_becomes(101));
  QTest::qWait(500);
  key("F11");  // no longer the end key
  QTest::qWait(500);
  EXPECT_EQ(window_->capture_state(), 101);
  key("a");
  EXPECT_TRUE(state_becomes(103));
}

TEST_F(KorvelHotkeys, TheBeginFieldRefusesKeysThatAreTakenOrNoKeysAtAll) {
  open_window();
  const QString message = QStringLiteral("开始快捷键不能与其他快捷键重复！");
  for (const char* refused : {"F10", "F11", "Escape", "shift", "ctrl"}) {
    SCOPED_TRACE(refused);
    QLineEdit& begin = focus_field("lineEdit_sc_begin");
    named_child<QLabel>(*window_, "label_info")->clear();
    key(refused);
    EXPECT_TRUE(wait_until([&] { return named_child<QLabel>(*window_, "label_info")->text() == message; }));
    EXPECT_EQ(begin.text(), QStringLiteral("F9"));
  }
  // F9 is still the begin key by its code too, and F10 did not become it.
  choose_area();
  ForeignWindow foreign(kForeign, 0x00FF00);
  ASSERT_TRUE(wait_until([&] { return foreign.viewable(); }));
  foreign.take_focus();
  key("F10");
  QTest::qWait(500);
  EXPECT_EQ(window_->capture_state(), 100);
  key("F9");
  ASSERT_TRUE(state_becomes(101));
  key("F11");
  EXPECT_TRUE(state_becomes(103));
}

}  // namespace
}  // namespace palvo::test
