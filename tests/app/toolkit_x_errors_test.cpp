// X errors of our requests on the toolkit's own X connection. The toolkit's X platform sets an
// error handler of its own as the application object starts, which takes every error without a
// word; ours takes its place right after, whether a connection of ours set it before or none did
// yet. An error that no trap expects writes its trace line from then on and the program goes on;
// a trap on the toolkit's connection takes the errors it expects.

#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "app/toolkit_display.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"
#include "tests/app/qt_test_app.h"
#include "tests/support/own_process.h"
#include "tests/support/test_env.h"
// Xlib comes last.
#include "tests/support/x_errors.h"

namespace palvo::test {
namespace {

// Whether a connection of ours is opened before the application object, or only after its first
// error.
class ToolkitXErrors : public ::testing::TestWithParam<bool> {};

TEST_P(ToolkitXErrors, OursSpeaksFromTheApplicationOnAndATrapTakesThem) {
  if (!in_own_process()) return run_in_own_process();
  const bool ours_first = GetParam();
  if (ours_first) {
    const qx::platform::x11::XDisplay early;
  }
  qt_test_app();
  Display* toolkit = toolkit_display();
  ASSERT_NE(toolkit, nullptr);
  TraceCapture trace;
  send_failing_request(toolkit);
  XSync(toolkit, False);
  ASSERT_EQ(traced_x_errors(trace), 1) << trace.text();
  if (!ours_first) {
    const qx::platform::x11::XDisplay late;
  }

  {
    qx::platform::x11::XErrorTrap trap(toolkit);
    send_failing_request(toolkit);
    EXPECT_TRUE(trap.caught());
  }
  EXPECT_EQ(traced_x_errors(trace), 1) << trace.text();
  send_failing_request(toolkit);
  XSync(toolkit, False);
  EXPECT_EQ(traced_x_errors(trace), 2) << trace.text();

  // The toolkit goes on on its connection.
  QWidget window;
  window.setGeometry(100, 100, 200, 150);
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

INSTANTIATE_TEST_SUITE_P(OursOpened, ToolkitXErrors, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "BeforeTheApplication" : "AfterTheApplication");
                         });

}  // namespace
}  // namespace palvo::test
