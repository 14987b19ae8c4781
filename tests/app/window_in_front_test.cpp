// The main window shown again in answer to a hotkey comes to the front and takes the focus, as
// after a click in it, while another program (a video player) had the focus and got the key as
// well: under metacity, which keeps the focus from a program the user is not working with as
// GNOME's and KDE's window managers do, and under openbox. The hotkeys that begin, pause and
// continue the recording leave the focus and the top to that program. A stop the user did not ask
// for (a full disk) leaves the window where the window manager puts it.

#include <QPushButton>

#include <memory>
#include <ostream>
#include <string>

#include "framework/process/window_message.h"
#include "tests/app/selection_fixture.h"
// Xlib comes last.
#include <X11/Xatom.h>

#include "tests/support/private_window_manager.h"
#include "tests/support/video_player.h"
#include "tests/support/window_manager_round_trip.h"

namespace palvo::test {
namespace {

// How the main window comes back after the area was chosen.
enum class Comeback {
  EndKey,           // F11 stops a recording begun with F9
  RefusedBeginKey,  // F9 finds no output folder: the red bar
  FullDisk,         // a recording begun with F9 stops on a full disk, with no key of the user's
};

struct WindowCase {
  const char* name;
  WindowManagerKind manager;
  Comeback comeback;
  bool in_front;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

const WindowCase kCases[] = {
    {"MetacityEndKey", WindowManagerKind::Metacity, Comeback::EndKey, true},
    {"MetacityRefusedBeginKey", WindowManagerKind::Metacity, Comeback::RefusedBeginKey, true},
    {"MetacityFullDisk", WindowManagerKind::Metacity, Comeback::FullDisk, false},
    {"OpenboxEndKey", WindowManagerKind::Openbox, Comeback::EndKey, true},
};

const QRect kVideo(100, 100, 480, 360);
const QPoint kMainWindow(400, 250);

class WindowInFront : public AreaChoosing, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    AreaChoosing::SetUp();
    if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
    manager_ = std::make_unique<PrivateWindowManager>(GetParam().manager);
    open_x();
  }
  void TearDown() override {
    video_.reset();
    AreaChoosing::TearDown();
    manager_.reset();
  }

  // The window the window manager calls active.
  Window active_window() {
    const Atom active = XInternAtom(x_.get(), "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(x_.get(), DefaultRootWindow(x_.get()), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1)
      found = *reinterpret_cast<const Window*>(data);
    if (data != nullptr) XFree(data);
    return found;
  }
  bool viewable(QWidget& widget) {
    XWindowAttributes a;
    return XGetWindowAttributes(x_.get(), widget.winId(), &a) != 0 && a.map_state == IsViewable;
  }
  bool in_front(Window video) {
    return stacked_above(x_.get(), window_->winId(), video) && active_window() == window_->winId();
  }
  std::string where_things_are(Window video) {
    const char* where = !viewable(*window_)                                ? "hidden"
                        : stacked_above(x_.get(), window_->winId(), video) ? "above the video"
                                                                           : "below the video";
    return std::string("main window ") + where + "; active window " + std::to_string(active_window()) +
           ", main window " + std::to_string(window_->winId()) + ", video " + std::to_string(video);
  }
  void key(const char* name) { ASSERT_TRUE(tap_key(name)) << name; }
  // Waits until the window manager has done what korvel asked of it so far: korvel's requests have
  // reached the server once the toolkit's round trip to it is over, and the window manager has read
  // them once it answers a question put after them. What it did in turn (a focus given) comes back
  // to it as an event of its own, read before it answers a second question.
  void wait_for_the_window_manager() {
    QGuiApplication::sync();
    for (int trip = 0; trip < 2; ++trip) {
      WindowManagerRoundTrip round_trip(x_.get());
      ASSERT_TRUE(wait_until([&] { return round_trip.answered(); }, 10000)) << "the window manager did not answer";
    }
  }
  // The user's program keeps the focus, and the main window lies nowhere above it.
  void expect_video_kept(Window video, const char* after) {
    wait_for_the_window_manager();
    if (HasFatalFailure()) return;
    EXPECT_EQ(active_window(), video) << "after " << after << ": " << where_things_are(video);
    EXPECT_FALSE(viewable(*window_) && stacked_above(x_.get(), window_->winId(), video))
        << "after " << after << ": " << where_things_are(video);
  }

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<VideoPlayer> video_;
};

TEST_P(WindowInFront, WhenAKeyOfTheUsersShowsIt) {
  const WindowCase& c = GetParam();
  video_ = std::make_unique<VideoPlayer>(kVideo);
  ASSERT_TRUE(wait_until([&] { return video_->window() != 0; }, 20000)) << "the video player did not show";
  const Window video = video_->window();
  Korvel& window = open_window();
  window.move(kMainWindow);
  ASSERT_TRUE(wait_until([&] { return on_server(window).topLeft() == kMainWindow; }, 10000));
  const QPoint record_button = on_server(*named_child<QPushButton>(window, "pushButton_record")).center();
  ASSERT_TRUE(outer_rect_of(x_.get(), video).contains(record_button)) << "the video must lie under the record button";

  // The user chooses an area with korvel's record button, then works in the video.
  start_selection();
  if (HasFatalFailure()) return;
  choose_area(QPoint(900, 560), QPoint(1100, 700));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
  ASSERT_TRUE(move_pointer(QPoint(200, 150)));
  QTest::qWait(100);
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(wait_until([&] { return active_window() == video; }, 10000)) << where_things_are(video);

  if (c.comeback == Comeback::RefusedBeginKey) {
    ASSERT_EQ(std::system(("rm -rf '" + output_dir_ + "'").c_str()), 0);
    key("F9");
    ASSERT_TRUE(wait_until([&] { return window.capture_state() == 104; }, 10000));
  } else {
    key("F9");
    ASSERT_TRUE(wait_recording(10000));
    ASSERT_TRUE(wait_for_pictures(10));
    if (c.comeback == Comeback::EndKey) {
      expect_video_kept(video, "F9");
      key("F10");
      ASSERT_TRUE(wait_until([&] { return window.capture_state() == 102; }, 10000));
      expect_video_kept(video, "F10");
      key("F9");
      ASSERT_TRUE(wait_recording(10000));
      expect_video_kept(video, "F9 again");
      if (HasFatalFailure()) return;
      key("F11");
    } else {
      // The user goes on working in the video; then the disk fills.
      const unsigned long last_input = video_->user_time();
      key("shift");
      ASSERT_TRUE(wait_until([&] { return video_->user_time() != last_input; }));
      ASSERT_EQ(qx::utils::send_to_window("PalvoKorvelCapture", nullptr, 0, 0, qx::utils::kMsgDiskFull, 0), 0);
    }
    ASSERT_TRUE(wait_until([&] { return window.capture_state() == 103 || window.capture_state() == 104; }, 20000));
  }
  ASSERT_TRUE(wait_until([&] { return window.isVisible() && viewable(window); }, 10000));

  if (!c.in_front) {
    // The window manager's own choice, made as it mapped the window.
    wait_for_the_window_manager();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(in_front(video)) << where_things_are(video);
    return;
  }
  EXPECT_TRUE(wait_until([&] { return in_front(video); }, 10000)) << where_things_are(video);
  // The user's next click on the record button reaches korvel, not the video.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(move_pointer(record_button));
  QTest::qWait(100);
  ASSERT_TRUE(xdotool("click 1"));
  EXPECT_TRUE(wait_until([&] { return screenshot_label() != nullptr; }, 10000)) << "the click missed korvel";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowInFront, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvo::test
