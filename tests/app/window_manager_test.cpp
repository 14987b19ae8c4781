// The main window and its dialogs under a window manager that puts each managed window into a
// frame of its own (openbox), checked against where the X server has them: after a restore from
// the tray during a recording, lists open at their boxes and the feedback window over the main
// window; closing the modal file choosers leaves no X error behind.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/feedback_dlg.h"
#include "tests/app/korvel_fixture.h"
// After the fixture: Xlib comes last.
#include "tests/app/desktop_helpers.h"
#include "tests/support/private_window_manager.h"

namespace palvo::test {
namespace {

const QRect kInside(200, 150, 322, 242);

// The X errors Qt reports while this lives; every message still reaches the previous handler.
class XErrorWatch {
 public:
  XErrorWatch() {
    errors_.clear();
    previous_ = qInstallMessageHandler(&XErrorWatch::handle);
  }
  ~XErrorWatch() { qInstallMessageHandler(previous_); }
  XErrorWatch(const XErrorWatch&) = delete;
  XErrorWatch& operator=(const XErrorWatch&) = delete;
  static const std::vector<std::string>& errors() { return errors_; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QStringLiteral("XCB error"))) errors_.push_back(text.toStdString());
    previous_(type, context, text);
  }
  static inline QtMessageHandler previous_ = nullptr;
  static inline std::vector<std::string> errors_;
};

class UnderWindowManager : public KorvelTest {
 protected:
  void SetUp() override {
    KorvelTest::SetUp();
    manager_ = std::make_unique<PrivateWindowManager>();
    x_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    x_.reset();
    KorvelTest::TearDown();
    manager_.reset();
  }
  // Where the X server has the widget's window, in root coordinates.
  QRect on_server(QWidget& widget) { return window_rect_of(x_.get(), widget.winId()); }

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<Display, decltype(&XCloseDisplay)> x_{nullptr, XCloseDisplay};
};

class RestoreFromTray : public UnderWindowManager {
 protected:
  void SetUp() override {
    UnderWindowManager::SetUp();
    if (std::getenv("PULSE_SERVER") == nullptr)
      GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  }
  // Whether the window comes to lie on the screen where the toolkit put it, as it does before the
  // user's next step.
  bool settles(QWidget& widget) {
    return wait_until(
        [&] {
          QGuiApplication::sync();
          return widget.isVisible() && shown_on_screen(widget) && on_server(widget) == widget.geometry();
        },
        10000);
  }
  bool shown_on_screen(QWidget& widget) {
    XWindowAttributes a;
    return XGetWindowAttributes(x_.get(), widget.winId(), &a) != 0 && a.map_state == IsViewable;
  }
  // The frozen screen of a selection, on the screen.
  bool layer_shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QLabel*>(w) != nullptr && w->isVisible()) return QTest::qWaitForWindowExposed(w);
    return false;
  }
  // The tray menu's entry whose text begins so.
  QAction& tray_action(const QString& text) {
    for (QAction* action : window_->findChildren<QAction*>())
      if (action->text().startsWith(text)) return *action;
    throw std::runtime_error("the tray has no such entry");
  }
  QAction& restore_action() { return tray_action(QStringLiteral("还原")); }
  // The window manager moves the window by the arrow keys from now until Return, as its window
  // menu's move entry starts it.
  void ask_for_keyboard_move(QWidget& window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.winId();
    event.xclient.message_type = XInternAtom(x_.get(), "_NET_WM_MOVERESIZE", False);
    event.xclient.format = 32;
    const QPoint at = on_server(window).center();
    event.xclient.data.l[0] = at.x();
    event.xclient.data.l[1] = at.y();
    event.xclient.data.l[2] = 10;  // _NET_WM_MOVERESIZE_MOVE_KEYBOARD
    event.xclient.data.l[3] = 0;
    event.xclient.data.l[4] = 1;  // asked by the program itself
    XSendEvent(x_.get(), DefaultRootWindow(x_.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(x_.get(), False);
  }
};

// The window comes back from the tray while it records; after the stop, a new selection and
// Escape it is shown again. Its frame was made anew by the window manager each time it was shown,
// and the toolkit could keep the new frame's first place (the screen's corner) as the window's.
// The toolkit's place is compared with the server's, and so are the list and the dialog that depend
// on it. Each round can go right by chance, so there are several.
TEST_F(RestoreFromTray, ListsOpenAtTheirBoxesAndTheFeedbackWindowOverTheMainWindow) {
  Korvel& window = open_window();
  auto* box = named_child<QComboBox>(window, "comboBox_type");
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_capture"));
    ASSERT_TRUE(layer_shown());
    place_frame(kInside);
    window.on_hotkey(kHotkeyBegin);
    ASSERT_TRUE(wait_recording(10000));
    restore_action().trigger();
    ASSERT_TRUE(settles(window));
    window.on_hotkey(kHotkeyEnd);
    ASSERT_TRUE(wait_until([&] { return window.capture_state() == 103 && window.isVisible(); }, 10000));
    ASSERT_TRUE(settles(window));
    // The record button, then Escape on the frozen screen.
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_capture"));
    ASSERT_TRUE(layer_shown());
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(wait_until([&] { return window.isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_TRUE(wait_until([&] { return window.geometry() == on_server(window); }, 5000))
        << "the toolkit has the window at " << window.x() << "," << window.y() << ", the server at "
        << on_server(window).x() << "," << on_server(window).y();

    const QRect box_on_screen(on_server(window).topLeft() + box->mapTo(&window, QPoint()), box->size());
    box->showPopup();
    QWidget& popup = *box->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QRect list = on_server(popup);
    EXPECT_EQ(list.x(), box_on_screen.x()) << "the list at " << list.x() << "," << list.y() << ", its box at "
                                           << box_on_screen.x() << "," << box_on_screen.y();
    EXPECT_TRUE(list.intersects(box_on_screen.adjusted(0, -1, 0, 1)))
        << "the list at " << list.x() << "," << list.y() << ", its box at " << box_on_screen.x() << ","
        << box_on_screen.y();
    box->hidePopup();

    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_feedback"));
    FeedbackDlg* feedback = window.findChildren<FeedbackDlg*>().value(0);
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(feedback));
    const QRect dialog = on_server(*feedback);
    EXPECT_TRUE(dialog.contains(on_server(window).center()))
        << "the feedback window at " << dialog.x() << "," << dialog.y() << ", the main window at "
        << on_server(window).x() << "," << on_server(window).y();
    feedback->close();
    ASSERT_TRUE(wait_until([&] { return window.findChildren<FeedbackDlg*>().isEmpty(); }));
  }
}

// The main window moved by the window manager (an Alt+drag, a keyboard move), not by its own title
// strip, comes back where it was put after a recording, a cancelled choice, Escape on the frozen
// screen and a restore from the tray. It came back at the screen's centre: the toolkit names a
// window's place in the hints it gives the window manager at each showing only when the program
// placed the window, and the window manager places a window without one anew.
TEST_F(RestoreFromTray, TheMainWindowMovedByTheWindowManagerComesBackWhereItWasPut) {
  Korvel& window = open_window();
  // Where the window lies once the toolkit agrees with the server.
  const auto place = [&] { return settles(window) ? on_server(window).topLeft() : QPoint(-1, -1); };
  const auto choose_area = [&] {
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_capture"));
    ASSERT_TRUE(layer_shown());
    place_frame(kInside);
  };
  const struct {
    const char* what;
    std::function<void()> run;
  } reshows[] = {
      {"a recording",
       [&] {
         choose_area();
         window.on_hotkey(kHotkeyBegin);
         ASSERT_TRUE(wait_recording(10000));
         window.on_hotkey(kHotkeyEnd);
         ASSERT_TRUE(wait_until([&] { return window.capture_state() == 103 && window.isVisible(); }, 10000));
       }},
      {"a cancelled choice",
       [&] {
         choose_area();
         click(bar_button("pushButton_cancel"));
         ASSERT_TRUE(wait_until([&] { return window.isVisible(); }, 10000));
       }},
      {"Escape on the frozen screen",
       [&] {
         ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_capture"));
         ASSERT_TRUE(layer_shown());
         ASSERT_TRUE(xdotool("key Escape"));
         ASSERT_TRUE(wait_until([&] { return window.isVisible(); }, 10000));
       }},
      {"a restore from the tray",
       [&] {
         tray_action(QStringLiteral("最小化")).trigger();
         ASSERT_TRUE(wait_until([&] { return !window.isVisible(); }));
         restore_action().trigger();
       }},
  };
  const auto expect_every_reshow_keeps = [&](QPoint put) {
    for (const auto& reshow : reshows) {
      SCOPED_TRACE(reshow.what);
      reshow.run();
      if (HasFatalFailure()) return;
      const QPoint shown = place();
      EXPECT_EQ(shown, put) << "shown again at " << shown.x() << "," << shown.y() << ", put at " << put.x() << ","
                            << put.y();
    }
  };

  {
    SCOPED_TRACE("an Alt+drag");
    const QPoint put(100, 60);
    const QPoint start = place();
    const QPoint grip = start + QPoint(200, 230);  // the settings below the record button
    ASSERT_TRUE(move_pointer(grip));
    ASSERT_TRUE(xdotool("keydown alt mousedown 1"));
    for (int step = 1; step <= 4; ++step) {
      QTest::qWait(50);
      ASSERT_TRUE(move_pointer(grip + (put - start) * step / 4));
    }
    QTest::qWait(50);
    ASSERT_TRUE(xdotool("mouseup 1 keyup alt"));
    ASSERT_TRUE(wait_until([&] { return place() == put; }, 10000))
        << "the window manager left the window at " << place().x() << "," << place().y();
    expect_every_reshow_keeps(put);
  }
  {
    SCOPED_TRACE("a keyboard move");
    const QPoint before = place();
    // The move ends with Return, pressed only once an arrow key has reached the window manager.
    bool moving = false;
    for (int attempt = 0; attempt < 5 && !moving; ++attempt) {
      ask_for_keyboard_move(window);
      ASSERT_TRUE(xdotool("key Right"));
      moving = wait_until([&] { return on_server(window).x() > before.x(); }, 2000);
    }
    ASSERT_TRUE(moving) << "the keyboard did not move the window";
    ASSERT_TRUE(xdotool("key Down Return"));
    ASSERT_TRUE(wait_until([&] { return place().y() > before.y(); }, 10000)) << "the keyboard move did not end";
    expect_every_reshow_keeps(place());
  }
}

// Opens a chooser `rounds` times; each time the pointer goes onto it once it is shown, and a
// moment later it is closed. False when one did not open.
bool close_choosers_under_the_pointer(const std::function<void()>& open, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    int polls = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr || chooser->windowHandle() == nullptr || !chooser->windowHandle()->isExposed()) return;
      if (polls++ == 0) {
        QCursor::setPos(chooser->geometry().center());
        return;
      }
      closer.stop();
      chooser->reject();
    });
    closer.start(20);
    open();
    if (polls < 2) return false;
  }
  return true;
}

// The X errors that came back from the requests made so far.
std::vector<std::string> errors_so_far() {
  // Errors come back after their requests: one more round trip brings any that are left.
  QGuiApplication::sync();
  QTest::qWait(200);
  return XErrorWatch::errors();
}

// A modal window that goes away makes the toolkit look for the window under the pointer, from
// the root down; the frame the window manager is taking down at that moment could be asked about
// after it was gone, a BadWindow error on stderr. The choosers are closed with the pointer on them,
// many times, as each close can go right by chance.
TEST_F(UnderWindowManager, ClosingTheFileChoosersLeavesNoXError) {
  Korvel& window = open_window();
  XErrorWatch watch;
  for (const char* slot : {"slot_select_folder", "slot_upload_file_dir"}) {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(close_choosers_under_the_pointer([&] { QMetaObject::invokeMethod(&window, slot); }, 40))
        << "the chooser did not open";
  }
  const std::vector<std::string> errors = errors_so_far();
  EXPECT_TRUE(errors.empty()) << errors.size() << " X errors, the first: " << errors.front();
}

// The mends are the application's from its start: a chooser closed before any main window exists
// leaves no X error either.
TEST_F(UnderWindowManager, AChooserClosedBeforeTheMainWindowExistsLeavesNoXError) {
  XErrorWatch watch;
  ASSERT_TRUE(close_choosers_under_the_pointer(
      [] { saved_file_chooser().folder(QStringLiteral("保存路径"), QDir::homePath()); }, 40))
      << "the chooser did not open";
  const std::vector<std::string> errors = errors_so_far();
  EXPECT_TRUE(errors.empty()) << errors.size() << " X errors, the first: " << errors.front();
}

}  // namespace
}  // namespace palvo::test
