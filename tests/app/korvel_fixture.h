#pragma once
// What the main-window tests share: a window built on a private X server with a settings file
// written beforehand, a helper window of four coloured quadrants to record, the frame placed over
// it through the window's own slots, and readers of the files a recording writes.

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <dirent.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/controlbar.h"
#include "app/cut_screen_dlg.h"
#include "app/korvel.h"
#include "app/saved_file_actions.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "usage/big_data_log.h"
#include "platform/volumes.h"
#include "tests/app/qt_test_app.h"
#include "tests/engine/engine_fixture.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

// Last: Xlib's macros clash with Qt's and the test framework's names.
#include <X11/Xlib.h>

namespace palvo::test {

// One fixed volume at the test's home, so that the default output folder lands there.
class HomeVolume : public qx::platform::VolumeProvider {
 public:
  std::vector<qx::platform::Volume> volumes() const override {
    qx::platform::Volume v;
    v.root = isolated_home() + "/";
    v.fixed = true;
    v.space_known = true;
    v.available = 100ull << 30;
    return {v};
  }
};

// Four coloured quadrants: red, green / blue, yellow.
class QuadrantWidget : public QWidget {
 public:
  QuadrantWidget() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  static QColor colour(int quadrant) {
    static const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    return colours[quadrant];
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width() / 2;
    const int h = height() / 2;
    for (int q = 0; q < 4; ++q) p.fillRect(q % 2 * w, q / 2 * h, w, h, colour(q));
  }
};

// Closes the window as its close button does, which quits the application. A quit outside the
// application's own loop leaves every later nested loop (a modal dialog's) ending at once; one
// pass of that loop clears it for the tests that follow in this process.
inline void close_and_quit(Korvel& window) {
  window.close_and_quit();
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

inline std::string settings_path() {
  return qx::utils::path_join(qx::utils::get_app_data_path(1, true), "setting.ini");
}

inline void write_settings(const std::map<QString, QVariant>& values) {
  QSettings s(QString::fromStdString(settings_path()), QSettings::IniFormat);
  s.setIniCodec("UTF-8");
  for (const auto& [key, value] : values) s.setValue(key, value);
  s.sync();
}

inline std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    ::closedir(d);
  }
  return names;
}

// The capture reports whose ext1 is `event`, as decoded query pairs.
inline std::vector<QueryPairs> capture_reports(const UsageService& service, const std::string& event) {
  std::vector<QueryPairs> found;
  for (const RecordedRequest& request : service.requests_to("/clt_capture")) {
    QueryPairs pairs = decode_query(request.query);
    if (value_of(pairs, "ext1") == event) found.push_back(pairs);
  }
  return found;
}

template <typename W>
W* named_child(QObject& parent, const char* name) {
  return parent.findChild<W*>(QString::fromLatin1(name));
}

// The window on a private X server, with the output folder and the settings the test chose.
class KorvelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording thread opens its own X connection beside Qt's.
    XInitThreads();
    qt_test_app();
    qx::platform::set_volume_provider(std::make_shared<HomeVolume>());
    output_dir_ = qx::utils::path_join(out_.path(), "videos");
    qx::utils::ensure_directory_path(output_dir_);
    saved_chooser_ = saved_file_chooser();
  }
  void TearDown() override {
    saved_file_chooser() = saved_chooser_;
    window_.reset();
    quadrants_.reset();
    qx::platform::set_volume_provider(nullptr);
    // The reporter is stopped here, once its reports have arrived, and not at exit, where a
    // report could still be read from stores that are already gone.
    size_t seen = usage_.server().requests().size();
    for (int quiet = 0, rounds = 0; quiet < 5 && rounds < 50; ++rounds) {
      QTest::qWait(60);
      const size_t now = usage_.server().requests().size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    big_data_Log::instance()->stop();
  }

  // Builds the window; the settings file gets the output folder unless the test wrote its own.
  Korvel& open_window(bool with_output_folder = true) {
    if (with_output_folder) write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(output_dir_)}});
    window_ = std::make_unique<Korvel>();
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }

  CutScreenDlg& frame() { return *window_->findChild<CutScreenDlg*>(); }
  controlbar& bar() { return *window_->findChild<controlbar*>(); }
  QPushButton& bar_button(const char* name) { return *named_child<QPushButton>(bar(), name); }
  QLabel& info_label() { return *named_child<QLabel>(*window_, "label_info"); }
  void choose(const char* list, int index) { named_child<QComboBox>(*window_, list)->setCurrentIndex(index); }
  QLineEdit& path_field() { return *named_child<QLineEdit>(*window_, "lineEdit_path"); }
  // Chooses the folder with the folder button, as in the folder dialog.
  void choose_folder(const std::string& folder) {
    saved_file_chooser().folder = [folder](const QString&, const QString&) { return QString::fromStdString(folder); };
    click(*named_child<QPushButton>(*window_, "pushButton_path"));
  }

  // Places the frame so that its inside is exactly `inside`, as the selection does, and
  // confirms it.
  void place_frame(const QRect& inside) {
    frame().setGeometry(inside.adjusted(-4, -4, 4, 4));
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), "slot_confirm_select_area"));
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    QTest::qWait(200);
  }
  // The helper window with its quadrants at `area`.
  void show_quadrants(const QRect& area) {
    quadrants_ = std::make_unique<QuadrantWidget>();
    quadrants_->setGeometry(area);
    quadrants_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quadrants_.get()));
  }
  void click(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
  // A recording is running once the control bar's clock has begun.
  bool wait_recording(int timeout_ms = 5000) {
    return wait_until([&] { return window_->capture_state() == 101; }, timeout_ms);
  }
  // Waits until the recording thread has handed over `count` more pictures (a loaded machine may
  // take much longer than their real time).
  bool wait_for_pictures(int count) {
    CEncoder* encoder = qx::common::Singleton<CEncoder>::instance();
    const int target = encoder->frames_taken_over() + count;
    return wait_until([&] { return encoder->frames_taken_over() >= target; }, 30000);
  }

  // Every report the window sends is answered at once, so none is still on its way at exit.
  UsageService usage_;
  TempDir out_;
  std::string output_dir_;
  std::unique_ptr<Korvel> window_;
  std::unique_ptr<QuadrantWidget> quadrants_;
  SavedFileChooser saved_chooser_;  // the dialogs a test replaces, given back after it
};

}  // namespace palvo::test
