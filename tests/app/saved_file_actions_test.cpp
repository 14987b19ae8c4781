// The saved-file bar's hand-offs with real programs: fake desktop client, player and desktop
// opener scripts, found through the registry store and PATH, record what they were given.

#include "app/saved_file_actions.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTranslator>
#include <QUrl>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui_runtime.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "tests/app/fake_programs.h"
#include "tests/app/qt_test_app.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::program_runs;
using palvo::test::wait_for_runs;
using palvo::test::write_fake_program;
using qx::utils::utf8_to_wstring;

const wchar_t kClientKey[] = L"Software\\PalVo\\PalvoClient";
const wchar_t kPlayerKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PalvoClient";

void touch(const std::string& path) { std::ofstream(path) << "video"; }

class SavedFileActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palvo::test::qt_test_app();
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    palvo::test::prepend_to_path(bin_);
    write_fake_program(opener_);
  }

  // A fake desktop client at `path`, registered for the current user.
  void install_client(const std::string& path) {
    write_fake_program(path);
    RegEdit(HKEY_CURRENT_USER, kClientKey, true).write_string(L"Path", utf8_to_wstring(path));
  }

  // What a desktop open hands back when no program could open the address.
  std::function<void()> count_cannot_open() {
    return [this] {
      ++cannot_open_;
      on_gui_thread_ = QThread::currentThread() == qApp->thread();
    };
  }

  palvo::test::TempDir dir_;
  palvo::test::ScopedEnv path_{"PATH"};
  const std::string bin_ = dir_.file("bin");
  const std::string opener_ = bin_ + "/xdg-open";
  QObject context_;
  int cannot_open_ = 0;
  bool on_gui_thread_ = false;
};

TEST_F(SavedFileActionsTest, ClientGetsItselfAndTheUploadAddressAsTwoArguments) {
  ASSERT_EQ(::mkdir(dir_.file("Palvo Client").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.file("my clips").c_str(), 0755), 0);
  const std::string client = dir_.file("Palvo Client/client app");
  install_client(client);
  // A descriptor without close-on-exec that the client must not receive.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(leaked, 50), 50);

  const std::vector<std::string> files = {dir_.file("clip.mp4"),
                                          dir_.file("my clips/\xE5\xBD\x95\xE5\x83\x8F 1 & 2.mp4"),
                                          dir_.file("my clips")};
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].back() == '4') touch(files[i]);
    EXPECT_EQ(hand_to_client(files[i]), HandOff::started) << files[i];
    wait_for_runs(client, i + 1);
  }
  const auto runs = program_runs(client);
  ::close(50);
  ::close(leaked);
  ASSERT_EQ(runs.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(runs[i].argv, (std::vector<std::string>{client, palvo::test::expected_upload_address(files[i])}));
    EXPECT_EQ(runs[i].stdout_target, "/dev/null");
    EXPECT_FALSE(runs[i].inherited_fd50);
  }
}

TEST_F(SavedFileActionsTest, PathsThatWouldAddFieldsAreRefusedAndStartNothing) {
  const std::string client = dir_.file("client");
  install_client(client);
  for (const char* name : {"a|tags=x.mp4", "say \"hi\".mp4"}) {
    touch(dir_.file(name));
    EXPECT_EQ(hand_to_client(dir_.file(name)), HandOff::unsafe_path) << name;
  }
  // A safe file afterwards is the only start the client sees.
  touch(dir_.file("safe.mp4"));
  EXPECT_EQ(hand_to_client(dir_.file("safe.mp4")), HandOff::started);
  const auto runs = wait_for_runs(client, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv.at(1), palvo::test::expected_upload_address(dir_.file("safe.mp4")));
}

TEST_F(SavedFileActionsTest, WithoutAUsableClientOrFileNothingStarts) {
  touch(dir_.file("clip.mp4"));
  EXPECT_EQ(hand_to_client(dir_.file("clip.mp4")), HandOff::no_client);  // nothing registered

  RegEdit(HKEY_CURRENT_USER, kClientKey, true).write_string(L"Path", utf8_to_wstring(dir_.file("gone")));
  EXPECT_EQ(hand_to_client(dir_.file("clip.mp4")), HandOff::no_client);  // registered, not on disk

  // A path longer than the 512-byte value the client path is read into.
  std::string deep = dir_.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  install_client(deep + "/client");
  EXPECT_EQ(find_client_path(), "");
  EXPECT_EQ(hand_to_client(dir_.file("clip.mp4")), HandOff::no_client);

  const std::string client = dir_.file("client");
  install_client(client);
  EXPECT_EQ(find_client_path(), client);
  EXPECT_EQ(hand_to_client(dir_.file("deleted.mp4")), HandOff::missing_file);
  ::usleep(200 * 1000);
  EXPECT_TRUE(program_runs(client).empty());
  EXPECT_TRUE(program_runs(deep + "/client").empty());
}

TEST_F(SavedFileActionsTest, EveryHandOffIsReportedEvenWithoutAClient) {
  palvo::test::UsageService service;
  touch(dir_.file("clip.mp4"));
  EXPECT_EQ(hand_to_client(dir_.file("clip.mp4")), HandOff::no_client);
  ASSERT_TRUE(service.wait_for("/clt_capture", 1, std::chrono::milliseconds(5000)));
  const auto pairs = palvo::test::decode_query(service.requests_to("/clt_capture")[0].query);
  EXPECT_EQ(palvo::test::value_of(pairs, "ext3"), "uploadtozeb");
  EXPECT_EQ(palvo::test::value_of(pairs, "ctype"), "2");
  EXPECT_EQ(palvo::test::value_of(pairs, "ver"), "1.0.6.8188");
}

TEST_F(SavedFileActionsTest, PlayerFromTheRegistryGetsTheFileAsOneArgument) {
  ASSERT_EQ(::mkdir(dir_.file("Player Home").c_str(), 0755), 0);
  const std::string player = dir_.file("Player Home/PalvoDesktop.exe");
  write_fake_program(player);
  RegEdit(HKEY_LOCAL_MACHINE, kPlayerKey, true).write_string(L"Install_Dir", utf8_to_wstring(dir_.file("Player Home")));
  const std::string file = dir_.file("rec 2024 #1.mp4");
  touch(file);

  EXPECT_TRUE(play_file(file, &context_, count_cannot_open()));
  const auto runs = wait_for_runs(player, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{player, file}));
  EXPECT_EQ(runs[0].stdout_target, "/dev/null");
  EXPECT_TRUE(program_runs(opener_).empty());
}

TEST_F(SavedFileActionsTest, WithoutThePlayerTheDesktopOpensTheFile) {
  const std::string file = dir_.file("rec 50% #1.mp4");
  touch(file);
  EXPECT_TRUE(play_file(file, &context_, count_cannot_open()));
  const auto runs = wait_for_runs(opener_, 1);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].argv.size(), 2u);
  EXPECT_EQ(QUrl(QString::fromStdString(runs[0].argv[1])).toLocalFile().toStdString(), file);

  EXPECT_FALSE(play_file(dir_.file("deleted.mp4"), &context_, count_cannot_open()));
  ::usleep(200 * 1000);
  EXPECT_EQ(program_runs(opener_).size(), 1u);
}

// No program to open an address: no opener at all, an opener that finds nothing for it, a player
// the registry names but the disk lacks. The news reaches the GUI thread, and never a context
// that is gone.
TEST_F(SavedFileActionsTest, NoProgramToOpenItIsReportedOnTheGuiThread) {
  const std::string file = dir_.file("clip.mp4");
  touch(file);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  ::setenv("PATH", bin_.c_str(), 1);  // only the fakes
  ::unlink(opener_.c_str());
  open_with_desktop(url, &context_, count_cannot_open());
  EXPECT_TRUE(palvo::test::wait_until([&] { return cannot_open_ == 1; })) << "without xdg-open";
  EXPECT_TRUE(on_gui_thread_);

  // The exit status xdg-open gives when no program is known for the address.
  std::ofstream(opener_) << "#!/bin/sh\nexit 3\n";
  ::chmod(opener_.c_str(), 0755);
  on_gui_thread_ = false;
  open_folder(QString::fromStdString(dir_.path()), &context_, count_cannot_open());
  EXPECT_TRUE(palvo::test::wait_until([&] { return cannot_open_ == 2; }, 10000)) << "xdg-open failed";
  EXPECT_TRUE(on_gui_thread_);
  EXPECT_TRUE(play_file(file, &context_, count_cannot_open()));
  EXPECT_TRUE(palvo::test::wait_until([&] { return cannot_open_ == 3; }, 10000)) << "xdg-open failed to play";

  RegEdit(HKEY_LOCAL_MACHINE, kPlayerKey, true).write_string(L"Install_Dir", utf8_to_wstring(dir_.file("gone")));
  EXPECT_TRUE(play_file(file, &context_, count_cannot_open()));
  EXPECT_TRUE(palvo::test::wait_until([&] { return cannot_open_ == 4; })) << "a player missing on disk";
  RegEdit(HKEY_LOCAL_MACHINE, kPlayerKey, true).delete_value(L"Install_Dir");

  {
    QObject gone;
    open_with_desktop(url, &gone, count_cannot_open());
  }
  QTest::qWait(1000);
  EXPECT_EQ(cannot_open_, 4) << "news for a context that is gone";
}

TEST_F(SavedFileActionsTest, TheOutputFolderOpensAsOneFileUrl) {
  const std::string folder = dir_.file("My Videos #2 100%/");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  open_folder(QStringLiteral("  \t"), &context_, count_cannot_open());  // blank: nothing
  open_folder(QStringLiteral(" ") + QString::fromStdString(folder) + QStringLiteral(" "), &context_,
              count_cannot_open());
  const auto runs = wait_for_runs(opener_, 1);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].argv.size(), 2u);
  const QUrl url(QString::fromStdString(runs[0].argv[1]), QUrl::StrictMode);
  EXPECT_EQ(url.scheme(), "file");
  EXPECT_EQ(url.toLocalFile().toStdString(), folder);
}

TEST_F(SavedFileActionsTest, SoundSettingsAreTheFirstProgramInstalled) {
  ::setenv("PATH", bin_.c_str(), 1);  // only the fakes
  EXPECT_TRUE(sound_settings_command().empty());
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  // Installed one after another: the earlier ones stay preferred.
  for (const Case& c : {Case{"kcmshell5", {"kcm_pulseaudio"}}, Case{"gnome-control-center", {"sound"}},
                        Case{"pavucontrol", {"--tab=4"}}}) {
    write_fake_program(bin_ + "/" + c.program);
    std::vector<std::string> expected{bin_ + "/" + c.program};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(sound_settings_command(), expected) << c.program;
  }
}

// The folder and file choosers are Qt's own dialogs: their buttons and labels read in Chinese like
// the window around them, whatever the process locale.
TEST(QtOwnTexts, TheFolderAndFileChoosersSpeakChinese) {
  palvo::test::qt_test_app();
  install_qt_translations();
  // Later tests in the same process read Qt's own texts (key names among them) in English.
  struct Untranslate {
    ~Untranslate() {
      for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
      }
    }
  } untranslate;
  struct Case {
    QFileDialog::FileMode mode;
    const char* accept;
  } cases[] = {{QFileDialog::Directory, "选择"}, {QFileDialog::ExistingFiles, "打开"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept);
    QFileDialog dialog(nullptr, QStringLiteral("保存路径"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(c.mode);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().startsWith(QString::fromUtf8(c.accept)))
        << buttons->button(QDialogButtonBox::Open)->text().toStdString();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
  }
}

}  // namespace
