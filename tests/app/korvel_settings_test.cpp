// The main window's settings file: defaults on a first start, stored values checked as they
// load, and the round trip through the close path.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSystemTrayIcon>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/korvel_imp.h"
#include "app/saved_file_actions.h"
#include "tests/app/korvel_fixture.h"
// After the fixture: Xlib comes last.
#include "tests/app/desktop_helpers.h"

namespace palvo::test {
namespace {

using KorvelSettings = KorvelTest;

QString field(Korvel& window, const char* name) { return named_child<QLineEdit>(window, name)->text(); }
int index_of(Korvel& window, const char* name) { return named_child<QComboBox>(window, name)->currentIndex(); }

TEST_F(KorvelSettings, AFirstStartTakesTheDefaultsAndMakesTheCaptureFolder) {
  ASSERT_FALSE(qx::utils::path_exists(settings_path()));
  Korvel& window = open_window(false);
  const std::string expected = isolated_home() + "/Palvo Files/capture/";
  EXPECT_EQ(field(window, "lineEdit_path").toStdString(), expected);
  EXPECT_TRUE(qx::utils::is_directory(expected));
  EXPECT_EQ(field(window, "lineEdit_sc_begin"), QStringLiteral("F9"));
  EXPECT_EQ(field(window, "lineEdit_sc_pause"), QStringLiteral("F10"));
  EXPECT_EQ(field(window, "lineEdit_sc_end"), QStringLiteral("F11"));
  for (const char* list : {"comboBox_mic", "comboBox_quality", "comboBox_type"}) EXPECT_EQ(index_of(window, list), 0);
  EXPECT_EQ(named_child<QComboBox>(window, "comboBox_mic")->itemText(2), QStringLiteral("同时录制电脑声音和麦克"));
  EXPECT_EQ(named_child<QComboBox>(window, "comboBox_quality")->count(), 4);
  EXPECT_EQ(named_child<QComboBox>(window, "comboBox_type")->itemText(1), QStringLiteral("mp4"));
}

// What a (possibly hand-edited) file holds, and what the window makes of it after a round trip
// through its close path.
TEST_F(KorvelSettings, StoredValuesAreCheckedAsTheyLoadAndSavedOnClose) {
  struct Case {
    const char* what;
    std::map<QString, QVariant> stored;
    const char* begin_text;
    int begin_code;
    const char* pause_text;
    int pause_code;
    int sound, quality, type;
  };
  const Case cases[] = {
      {"kept as stored",
       {{"desktop_begin_sc", "F5"}, {"desktop_begin_sc_key", 116}, {"desktop_sound", 2}, {"desktop_quality", 1},
        {"desktop_filetype", 1}},
       "F5", 116, "F10", 121, 2, 1, 1},
      {"a hotkey without a code", {{"desktop_begin_sc", "F5"}, {"desktop_begin_sc_key", 0}}, "F9", 120, "F10", 121,
       0, 0, 0},
      {"a hotkey with a blank text", {{"desktop_pause_sc", "  "}, {"desktop_pause_sc_key", 117}}, "F9", 120, "F10",
       121, 0, 0, 0},
      {"two hotkeys on one key",
       {{"desktop_begin_sc", "F5"}, {"desktop_begin_sc_key", 116}, {"desktop_pause_sc", "F5"},
        {"desktop_pause_sc_key", 116}},
       "F9", 120, "F10", 121, 0, 0, 0},
      {"indexes outside the lists", {{"desktop_sound", 3}, {"desktop_quality", -1}, {"desktop_filetype", 99}}, "F9",
       120, "F10", 121, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qx::utils::remove_path(settings_path());
    std::map<QString, QVariant> stored = c.stored;
    stored[QStringLiteral("desktop_path")] = QString::fromStdString(output_dir_);
    write_settings(stored);
    Korvel& window = open_window(false);
    EXPECT_EQ(field(window, "lineEdit_path").toStdString(), output_dir_);
    EXPECT_EQ(field(window, "lineEdit_sc_begin"), QString::fromLatin1(c.begin_text));
    EXPECT_EQ(field(window, "lineEdit_sc_pause"), QString::fromLatin1(c.pause_text));
    EXPECT_EQ(index_of(window, "comboBox_mic"), c.sound);
    EXPECT_EQ(index_of(window, "comboBox_quality"), c.quality);
    EXPECT_EQ(index_of(window, "comboBox_type"), c.type);

    close_and_quit(window);
    QSettings saved(QString::fromStdString(settings_path()), QSettings::IniFormat);
    EXPECT_EQ(saved.value("desktop_begin_sc").toString(), QString::fromLatin1(c.begin_text));
    EXPECT_EQ(saved.value("desktop_begin_sc_key").toInt(), c.begin_code);
    EXPECT_EQ(saved.value("desktop_pause_sc_key").toInt(), c.pause_code);
    EXPECT_EQ(saved.value("desktop_end_sc_key").toInt(), 122);
    EXPECT_EQ(saved.value("desktop_sound").toInt(), c.sound);
    EXPECT_EQ(saved.value("desktop_quality").toInt(), c.quality);
    EXPECT_EQ(saved.value("desktop_filetype").toInt(), c.type);
    EXPECT_EQ(saved.value("desktop_path").toString().toStdString(), output_dir_);
    window_.reset();
  }
}

// With no system tray a hidden window could never come back: minimise keeps it reachable. The
// tray icon's click brings a hidden window back.
TEST_F(KorvelSettings, MinimiseAndTheTrayIconsClick) {
  Korvel& window = open_window();
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display has no tray";
  ASSERT_TRUE(QMetaObject::invokeMethod(&window, "slot_min"));
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  EXPECT_FALSE(window.isHidden());

  window.hide();
  ASSERT_TRUE(QMetaObject::invokeMethod(&window, "trayiconActivated",
                                        Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::Context)));
  EXPECT_TRUE(window.isHidden()) << "the context click only opens the menu";
  ASSERT_TRUE(QMetaObject::invokeMethod(&window, "trayiconActivated",
                                        Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::Trigger)));
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

// The title strip drags the window: a press at y = 38 starts a drag, one at y = 39 does not.
TEST_F(KorvelSettings, OnlyTheTitleStripDragsTheWindow) {
  Korvel& window = open_window();
  window.move(100, 100);
  ASSERT_TRUE(wait_until([&] { return window.pos() == QPoint(100, 100); }));
  for (int y : {38, 39}) {
    const QPoint start = window.pos();
    const QPoint local(150, y);
    const QPoint pressed_at = window.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, pressed_at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    const QPoint moved = pressed_at + QPoint(30, 40);
    QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, window.mapFromGlobal(moved), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    const QPoint expected = y == 38 ? start + QPoint(30, 40) : start;
    EXPECT_TRUE(wait_until([&] { return window.pos() == expected; })) << y << ": at " << window.pos().x() << ","
                                                                        << window.pos().y();
  }
}

// In a child process: the window with each kind of choice changed through its own controls, the
// marker file once all are made, and then the sound list turned back and forth, each turn a
// write of the file, until a kill ends the process.
[[noreturn]] void change_every_choice(const std::string& folder, const std::string& marker) {
  XInitThreads();
  qt_test_app();
  Korvel window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) ::_exit(2);
  named_child<QComboBox>(window, "comboBox_type")->setCurrentIndex(1);
  named_child<QComboBox>(window, "comboBox_quality")->setCurrentIndex(2);
  named_child<QComboBox>(window, "comboBox_mic")->setCurrentIndex(1);
  saved_file_chooser().folder = [folder](const QString&, const QString&) { return QString::fromStdString(folder); };
  QTest::mouseClick(named_child<QPushButton>(window, "pushButton_path"), Qt::LeftButton);
  QLineEdit& end = *named_child<QLineEdit>(window, "lineEdit_sc_end");
  window.activateWindow();
  end.setFocus();
  if (!wait_until([&] { return end.hasFocus(); }, 10000)) ::_exit(3);
  if (!xdotool("key a") || !wait_until([&] { return end.text() == QStringLiteral("A"); }, 10000)) ::_exit(4);
  qx::utils::write_file("1", 1, marker, false);
  QComboBox& sound = *named_child<QComboBox>(window, "comboBox_mic");
  for (int turn = 0;; ++turn) {
    sound.setCurrentIndex(1 + turn % 2);
    QApplication::processEvents();
  }
}

// The settings file is written as each choice is made: a kill (or a crash, whose handler starts
// the program again) loses none of them, and a kill in the middle of a write leaves a whole file.
TEST(KorvelSettingsKill, EveryChoiceOutlivesAKill) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "the child must start from a process without Qt";
  UsageService usage;
  TempDir out;
  const std::string folder = out.file("chosen");
  ASSERT_EQ(qx::utils::ensure_directory_path(folder), 0);
  write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(out.path())}});
  const std::string marker = out.file("chosen-all");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) change_every_choice(folder, marker);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!qx::utils::path_exists(marker) && std::chrono::steady_clock::now() < deadline &&
         ::waitpid(child, &status, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool chosen = qx::utils::path_exists(marker);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sound list turns meanwhile
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(chosen) << "the child did not make its choices; it ended with " << status;

  QSettings saved(QString::fromStdString(settings_path()), QSettings::IniFormat);
  saved.setIniCodec("UTF-8");
  ASSERT_EQ(saved.status(), QSettings::NoError);
  EXPECT_EQ(saved.value("desktop_filetype").toInt(), 1);
  EXPECT_EQ(saved.value("desktop_quality").toInt(), 2);
  const int sound = saved.value("desktop_sound", -1).toInt();
  EXPECT_TRUE(sound == 1 || sound == 2) << sound;
  EXPECT_EQ(saved.value("desktop_path").toString().toStdString(), folder + "/");
  EXPECT_EQ(saved.value("desktop_end_sc").toString(), QStringLiteral("A"));
  EXPECT_EQ(saved.value("desktop_end_sc_key").toInt(), 65);
  EXPECT_EQ(saved.value("desktop_begin_sc").toString(), QStringLiteral("F9"));
  EXPECT_EQ(saved.value("desktop_begin_sc_key").toInt(), 120);
  EXPECT_EQ(saved.value("desktop_pause_sc").toString(), QStringLiteral("F10"));
  EXPECT_EQ(saved.value("desktop_pause_sc_key").toInt(), 121);
}

TEST(KorvelHotkeyRules, DefaultsReplaceUnusableStoredKeys) {
  struct Case {
    HotkeySetting begin, pause, end;
    int want_begin, want_pause, want_end;
  };
  const Case cases[] = {
      {{"F5", 116}, {"F6", 117}, {"F7", 118}, 116, 117, 118},
      {{"F5", 300}, {"F6", 117}, {"F7", 118}, 120, 117, 118},
      {{"", 116}, {"F6", 117}, {"F7", 118}, 120, 117, 118},
      {{"F5", 116}, {"F6", 117}, {"F5", 116}, 120, 121, 122},
      // begin falls back to F9, which the stored end key already uses
      {{"F5", 0}, {"F6", 117}, {"F9", 120}, 120, 121, 122},
  };
  for (const Case& c : cases) {
    HotkeySetting begin = c.begin, pause = c.pause, end = c.end;
    resolve_hotkeys(begin, pause, end);
    EXPECT_EQ(begin.code, c.want_begin);
    EXPECT_EQ(pause.code, c.want_pause);
    EXPECT_EQ(end.code, c.want_end);
  }
  EXPECT_EQ(clamp_list_index(2, 3), 2);
  EXPECT_EQ(clamp_list_index(3, 3), 0);
  EXPECT_EQ(clamp_list_index(-1, 3), 0);
}

}  // namespace
}  // namespace palvo::test
