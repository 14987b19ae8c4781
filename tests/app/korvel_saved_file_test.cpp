// The saved-file bar and the buttons around it, through the real main window: a recording's bar,
// playing, uploading and hiding it, the red bar, the folder and file choices, feedback and the
// sound settings. Fake programs record what they were started with.

#include <QLineEdit>
#include <QUrl>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/elided_text.h"
#include "app/feedback_dlg.h"
#include "app/saved_file_actions.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "tests/app/fake_programs.h"
#include "tests/app/korvel_fixture.h"

namespace palvo::test {
namespace {

using qx::utils::utf8_to_wstring;

class KorvelSavedFile : public KorvelTest {
 protected:
  void SetUp() override {
    KorvelTest::SetUp();
    qx::utils::ensure_directory_path(bin_);
    prepend_to_path(bin_);
    write_fake_program(opener_);
  }
  std::string install_client() {
    const std::string client = qx::utils::path_join(bin_, "palvo client");
    write_fake_program(client);
    RegEdit(HKEY_CURRENT_USER, L"Software\\PalVo\\PalvoClient", true).write_string(L"Path", utf8_to_wstring(client));
    return client;
  }
  void press(const char* button) { click(*named_child<QPushButton>(*window_, button)); }
  QWidget& bar_widget() { return *named_child<QWidget>(*window_, "widget_info"); }
  QImage window_picture() { return window_->grab().toImage(); }
  // The bar's colour in the middle of its left end, on the window's own picture.
  QColor bar_colour() {
    const QPoint spot = bar_widget().mapTo(window_.get(), QPoint(4, bar_widget().height() / 2));
    return window_picture().pixelColor(spot);
  }

  ScopedEnv path_{"PATH"};
  const std::string bin_ = qx::utils::path_join(out_.path(), "bin");
  const std::string opener_ = qx::utils::path_join(bin_, "xdg-open");
};

TEST_F(KorvelSavedFile, ARecordingsBarPlaysUploadsAndHides) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  const std::string client = install_client();
  const std::string player_home = qx::utils::path_join(out_.path(), "Player Home");
  qx::utils::ensure_directory_path(player_home);
  const std::string player = qx::utils::path_join(player_home, "PalvoDesktop.exe");
  write_fake_program(player);
  RegEdit(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PalvoClient", true)
      .write_string(L"Install_Dir", utf8_to_wstring(player_home));

  open_window();
  show_quadrants(QRect(200, 150, 322, 242));
  place_frame(QRect(200, 150, 322, 242));
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 101; }, 10000));
  ASSERT_TRUE(wait_for_pictures(10));  // a file needs pictures, which a loaded machine makes late
  click(bar_button("pushButton_stop"));
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103; }, 10000));
  const std::string file = qx::utils::wstring_to_utf8(window_->last_file());
  ASSERT_TRUE(qx::utils::path_exists(file));

  ASSERT_TRUE(bar_widget().isVisible());
  EXPECT_TRUE(wait_until([&] { return bar_colour().green() > 150 && bar_colour().red() < 120; })) << "green bar";
  save_screenshot(window_picture(), QStringLiteral("saved_file_bar"));
  // The bar names the file whole or cut in the middle of its name: its time and extension stay,
  // and the tool tip tells the whole text while it is cut.
  auto& label = *named_child<MiddleElidedLabel>(*window_, "label_info");
  const QString name = QString::fromStdString(qx::utils::file_name_of(file));
  const QString shown = label.shown_text();
  EXPECT_EQ(label.text(), QStringLiteral("已保存  ") + name);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("已保存  Palvo"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(name.section(QLatin1Char('-'), -3))) << shown.toStdString();
  EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
  EXPECT_EQ(label.toolTip(), shown == label.text() ? QString() : label.text());

  press("pushButton_upload");
  auto runs = wait_for_runs(client, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{client, palvo::test::expected_upload_address(file)}));

  press("pushButton_info_play");
  runs = wait_for_runs(player, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{player, file}));

  // A file deleted behind the bar's back: the red bar.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  press("pushButton_info_play");
  EXPECT_EQ(window_->capture_state(), 104);
  EXPECT_EQ(info_label().text(), QStringLiteral("您要播放的文件不存在"));
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_TRUE(wait_until([&] { return bar_colour().red() > 200 && bar_colour().green() < 80; })) << "red bar";
  save_screenshot(window_picture(), QStringLiteral("error_bar"));
  EXPECT_EQ(program_runs(player).size(), 1u);

  press("pushButton_info_close");
  EXPECT_FALSE(bar_widget().isVisible());
  EXPECT_EQ(window_->height(), 266);
}

// A desktop with no program to open them and no desktop client: the bar's play, folder and upload
// buttons, the upload of chosen files, the sound settings and help say so on the red bar instead
// of doing nothing.
TEST_F(KorvelSavedFile, ButtonsWithoutAProgramToOpenThemSayWhyOnTheRedBar) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  open_window();
  show_quadrants(QRect(200, 150, 322, 242));
  place_frame(QRect(200, 150, 322, 242));
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_recording(10000));
  ASSERT_TRUE(wait_for_pictures(5));
  click(bar_button("pushButton_stop"));
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103; }, 10000));
  ASSERT_TRUE(qx::utils::path_exists(qx::utils::wstring_to_utf8(window_->last_file())));

  const std::string saved_path = std::getenv("PATH");
  ::setenv("PATH", bin_.c_str(), 1);  // only the fakes: no opener, no sound settings
  ::unlink(opener_.c_str());
  const QString play = QStringLiteral("没有可以播放此文件的程序");
  const QString folder = QStringLiteral("没有可以打开此文件夹的程序");
  const QString sound = QStringLiteral("没有找到声音设置程序");
  const QString help = QStringLiteral("暂时没有帮助页面");
  auto says = [&](const char* button, const QString& reason) {
    // The play button hides with the red bar; the others stay.
    named_child<QPushButton>(*window_, button)->click();
    return wait_until([&] { return info_label().text() == reason && bar_widget().isVisible(); }, 10000);
  };
  EXPECT_TRUE(says("pushButton_info_play", play)) << "no opener";
  EXPECT_TRUE(wait_until([&] { return bar_colour().red() > 200 && bar_colour().green() < 80; })) << "red bar";
  EXPECT_EQ(window_->capture_state(), 104);
  EXPECT_TRUE(says("pushButton_open_dir", folder)) << "no opener";
  EXPECT_TRUE(says("pushButton_configsound", sound));
  EXPECT_TRUE(says("pushButton_help", help));

  // An opener that knows no program for the address.
  std::ofstream(opener_) << "#!/bin/sh\nexit 3\n";
  ::chmod(opener_.c_str(), 0755);
  EXPECT_TRUE(says("pushButton_info_play", play)) << "the opener failed";
  EXPECT_TRUE(says("pushButton_open_dir", folder)) << "the opener failed";
  ::setenv("PATH", saved_path.c_str(), 1);

  // Uploads: no desktop client, then one that cannot start; each told apart from help's line.
  const std::string recorded = qx::utils::wstring_to_utf8(window_->last_file());
  saved_file_chooser().files = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QStringList{QString::fromStdString(recorded)};
  };
  const QString no_client = QStringLiteral("没有找到桌面客户端，无法上传");
  EXPECT_TRUE(says("pushButton_upload", no_client)) << "the last recording";
  EXPECT_TRUE(says("pushButton_help", help));
  EXPECT_TRUE(says("pushButton_upload_dir", no_client)) << "a chosen file";
  const std::string broken = qx::utils::path_join(bin_, "client that cannot run");
  std::ofstream(broken) << "not a program";
  RegEdit(HKEY_CURRENT_USER, L"Software\\PalVo\\PalvoClient", true).write_string(L"Path", utf8_to_wstring(broken));
  const QString cannot_start = QStringLiteral("桌面客户端无法启动，无法上传");
  EXPECT_TRUE(says("pushButton_upload", cannot_start)) << "the last recording";
  EXPECT_TRUE(says("pushButton_help", help));
  EXPECT_TRUE(says("pushButton_upload_dir", cannot_start)) << "a chosen file";
  // The recording removed since.
  ASSERT_EQ(::unlink(recorded.c_str()), 0);
  const QString file_missing = QStringLiteral("您要上传的文件不存在");
  EXPECT_TRUE(says("pushButton_upload", file_missing));
}

TEST_F(KorvelSavedFile, ChosenVideosHandTheFirstToTheClientAndRefuseSeparators) {
  const std::string client = install_client();
  open_window();
  struct Asked {
    QWidget* parent = nullptr;
    QString caption, start, filter;
  } asked;
  std::vector<QStringList> answers;
  saved_file_chooser().files = [&](QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter) {
    asked = {parent, caption, start, filter};
    QStringList answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  const std::string first = qx::utils::path_join(output_dir_, "first clip.mp4");
  const std::string second = qx::utils::path_join(output_dir_, "second.mkv");
  const std::string unsafe = qx::utils::path_join(output_dir_, "a|cat=x.mp4");
  for (const std::string& f : {first, second, unsafe}) std::ofstream(f) << "video";
  answers = {{}, {QString::fromStdString(first), QString::fromStdString(second)}, {QString::fromStdString(unsafe)}};

  press("pushButton_upload_dir");  // cancelled
  EXPECT_EQ(asked.parent, window_.get());
  EXPECT_EQ(asked.caption, "open video");
  EXPECT_EQ(asked.start, path_field().text());
  EXPECT_TRUE(asked.filter.startsWith("All video formats (*.wmv *.avi "));
  EXPECT_TRUE(asked.filter.endsWith(" *.webm *.mts *.m2ts)"));

  press("pushButton_upload_dir");  // two files: the first only
  auto runs = wait_for_runs(client, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{client, palvo::test::expected_upload_address(first)}));

  press("pushButton_upload_dir");  // a separator in the name: refused on the red bar
  EXPECT_TRUE(bar_widget().isVisible());
  EXPECT_TRUE(info_label().text().contains(QStringLiteral("无法上传")));
  QTest::qWait(300);
  EXPECT_EQ(program_runs(client).size(), 1u);
}

TEST_F(KorvelSavedFile, TheChosenFolderLandsInThePathFieldAndOpensAsAFileUrl) {
  open_window();
  const std::string chosen = qx::utils::path_join(out_.path(), "My Videos #1");
  qx::utils::ensure_directory_path(chosen);
  QString caption, start;
  QString answer;
  saved_file_chooser().folder = [&](const QString& c, const QString& s) {
    caption = c;
    start = s;
    return answer;
  };
  const QString before = path_field().text();
  press("pushButton_path");  // cancelled: the field stays
  EXPECT_EQ(caption, QStringLiteral("保存路径"));
  EXPECT_EQ(start, before);
  EXPECT_EQ(path_field().text(), before);

  answer = QString::fromStdString(chosen);
  press("pushButton_path");
  EXPECT_EQ(path_field().text().toStdString(), chosen + "/");
  EXPECT_EQ(path_field().cursorPosition(), 0);

  press("pushButton_help");  // no help page: only the red bar
  press("pushButton_open_dir");
  const auto runs = wait_for_runs(opener_, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(QUrl(QString::fromStdString(runs[0].argv.at(1))).toLocalFile().toStdString(), chosen + "/");
}

TEST_F(KorvelSavedFile, FeedbackAndSoundSettingsButtons) {
  const std::string mixer = qx::utils::path_join(bin_, "pavucontrol");
  write_fake_program(mixer);
  open_window();
  window_->move(420, 200);
  ASSERT_TRUE(wait_until([&] { return window_->pos() == QPoint(420, 200); }));
  press("pushButton_feedback");
  press("pushButton_feedback");
  const auto dialogs = window_->findChildren<FeedbackDlg*>();
  ASSERT_EQ(dialogs.size(), 2);  // a new window each time
  for (FeedbackDlg* dlg : dialogs) {
    EXPECT_TRUE(dlg->isVisible());
    // over the middle of the main window
    EXPECT_LE((dlg->geometry().center() - window_->geometry().center()).manhattanLength(), 2)
        << dlg->geometry().x() << "," << dlg->geometry().y();
  }

  press("pushButton_configsound");
  const auto runs = wait_for_runs(mixer, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{mixer, "--tab=4"}));
}

}  // namespace
}  // namespace palvo::test
