// Recordings driven through the real main window, its control bar and its slots, checked with
// ffprobe and ffmpeg: the file, its streams, its picture and its sound.

#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <regex>

#include "app/recording_session.h"
#include "app/saved_file_actions.h"
#include "engine/encoder.h"
#include "engine/output_naming.h"
#include "engine/sound_source.h"
#include "framework/common/singleton.h"
#include "framework/process/window_message.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "tests/app/korvel_fixture.h"
#include "tests/app/recorded_file.h"
#include "tests/engine/media_end.h"
#include "tests/support/descriptors.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/private_x_server.h"
#include "tests/support/unwritable_folder.h"
// Last: the macros of Xlib clash with names in the headers above.
#include "tests/support/screen_resizer.h"
#include "tests/support/x_quadrant_window.h"

namespace palvo::test {
namespace {

// The last packet time of each stream, by stream kind.
std::map<std::string, double> last_packet_times(const std::string& path) {
  ProgramResult r = run_program(
      {"ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pts_time", "-of", "csv=p=0", path});
  std::map<std::string, double> last;
  for (const std::string& line : split_lines(r.out)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    double& t = last[line.substr(0, comma)];
    t = std::max(t, std::atof(line.c_str() + comma + 1));
  }
  return last;
}

double duration_of(const std::string& path) { return std::atof(probe(path)["format.duration"].c_str()); }

std::string only_new_file(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::vector<std::string> added;
  for (const std::string& name : after)
    if (!before.count(name)) added.push_back(name);
  EXPECT_EQ(added.size(), 1u);
  return added.empty() ? std::string() : added.front();
}

bool same_icon(const QIcon& a, const char* resource) {
  return a.pixmap(16, 16).toImage() == QIcon(QString::fromUtf8(resource)).pixmap(16, 16).toImage();
}

constexpr char kIdleIcon[] = ":/Korvel/skin/右下角2.png";
constexpr char kRecordingIcon[] = ":/Korvel/skin/右下角.png";

// The helper's quadrants, the frame over them with its inside exactly on them.
const QRect kInside(200, 150, 322, 242);

class KorvelRecording : public KorvelTest {
 protected:
  void SetUp() override {
    KorvelTest::SetUp();
    if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  }
  // Opens the window over the quadrants with the pointer parked inside the red one.
  void prepare(int type_index, int sound_index = 0, int quality_index = 0) {
    open_window();
    choose("comboBox_type", type_index);
    choose("comboBox_mic", sound_index);
    choose("comboBox_quality", quality_index);
    show_quadrants(kInside);
    QCursor::setPos(kInside.topLeft() + QPoint(60, 60));
    place_frame(kInside);
    before_ = files_in(output_dir_);
  }
  // Starts with the bar's start button; false when the recording did not start.
  // The recording runs from the moment the bar's clock first ticks.
  bool start() {
    bool ticked = false;
    QMetaObject::Connection tick =
        QObject::connect(&bar(), &controlbar::sig_refresh_time, [&] { ticked = true; });
    click(bar_button("pushButton_ok"));
    const bool started = wait_until([&] { return ticked; }, 10000);
    QObject::disconnect(tick);
    if (started) running_.start();
    return started && window_->capture_state() == 101;
  }
  void stop() {
    click(bar_button("pushButton_stop"));
    ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103; }, 10000));
  }
  std::string new_file() { return only_new_file(before_, files_in(output_dir_)); }

  // The recording ends somewhere between the moment the stop is asked for and the moment it took
  // effect, which a loaded machine can hold apart: the file's duration lies between the two
  // recording times, give or take half a second.
  static void expect_duration_within(double duration, double at_request, double at_stop) {
    EXPECT_GE(duration, at_request - 0.5);
    EXPECT_LE(duration, at_stop + 0.5);
  }

  std::set<std::string> before_;
  QElapsedTimer running_;
};

struct RecordingCase {
  const char* type;
  int type_index;
  int sound_type;
  int quality_index;
};

class KorvelRecordingChoices : public KorvelRecording, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(KorvelRecordingChoices, WritesTheChosenFileWithPictureAndSound) {
  const RecordingCase& c = GetParam();
  prepare(c.type_index, c.sound_type - 201, c.quality_index);
  ASSERT_TRUE(start());
  QTest::qWait(2500);
  const double running_at_click = running_.elapsed() / 1000.0;
  stop();
  const double running_at_stop = running_.elapsed() / 1000.0;

  const std::string name = new_file();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(QString::fromStdString(name).contains(
      QRegularExpression(QStringLiteral("^Palvo录屏[0-9]{4}(-[0-9]+){5}\\.") + QString::fromLatin1(c.type) + "$")))
      << name;
  EXPECT_EQ(info_label().text(), QStringLiteral("已保存  ") + QString::fromStdString(name));
  EXPECT_EQ(window_->last_file(), qx::utils::utf8_to_wstring(qx::utils::path_join(output_dir_, name)));

  const std::string path = qx::utils::path_join(output_dir_, name);
  std::map<std::string, std::string> file = probe(path);
  EXPECT_EQ(file["video.codec_name"], "h264");
  EXPECT_EQ(file["video.pix_fmt"], "yuv420p");
  EXPECT_EQ(file["video.width"], "322");
  EXPECT_EQ(file["video.height"], "242");
  EXPECT_EQ(file["video.r_frame_rate"], "25/1");
  EXPECT_EQ(file["audio.codec_name"], "aac");
  EXPECT_EQ(file["audio.sample_rate"], "44100");
  EXPECT_EQ(file["audio.channels"], "2");
  expect_duration_within(std::atof(file["format.duration"].c_str()), running_at_click, running_at_stop);
  // FLV keeps no duration per stream, so the streams' last packet times stand in.
  std::map<std::string, double> last = last_packet_times(path);
  EXPECT_NEAR(last["video"], last["audio"], 0.3);

  const QImage picture = frame_at(path, 1.0, 322, 242);
  ASSERT_FALSE(picture.isNull());
  expect_quadrants(picture, {QuadrantWidget::colour(0), QuadrantWidget::colour(1), QuadrantWidget::colour(2),
                             QuadrantWidget::colour(3)});
  // The pointer, parked at (60, 60) of the recorded area, is in the picture there.
  int not_red = 0;
  for (int y = 60; y < 76; ++y)
    for (int x = 60; x < 72; ++x) not_red += near(picture.pixelColor(x, y), Qt::red, 60) ? 0 : 1;
  EXPECT_GT(not_red, 10) << "no pointer drawn";
}

INSTANTIATE_TEST_SUITE_P(
    TypesSoundsAndQualities, KorvelRecordingChoices,
    ::testing::Values(RecordingCase{"flv", 0, 201, 0}, RecordingCase{"flv", 0, 202, 0}, RecordingCase{"flv", 0, 203, 0},
                      RecordingCase{"flv", 0, 201, 1}, RecordingCase{"flv", 0, 202, 1}, RecordingCase{"flv", 0, 203, 1},
                      RecordingCase{"mp4", 1, 201, 0}, RecordingCase{"mp4", 1, 202, 0}, RecordingCase{"mp4", 1, 203, 0},
                      RecordingCase{"mp4", 1, 201, 1}, RecordingCase{"mp4", 1, 202, 1}, RecordingCase{"mp4", 1, 203, 1}),
    [](const ::testing::TestParamInfo<RecordingCase>& info) {
      return std::string(info.param.type) + "_" + std::to_string(info.param.sound_type) +
             (info.param.quality_index == 0 ? "_recommended" : "_high");
    });

// Start, pause, continue and stop through the bar: the bar's buttons, the frame's border and
// editability, the tray and the main window's controls at each step, and a file whose length
// leaves the pause out.
TEST_F(KorvelRecording, EachStepShowsItsLookAndThePauseIsLeftOut) {
  prepare(1);
  QSystemTrayIcon& tray = *window_->findChild<QSystemTrayIcon*>();
  QWidget& record_button = *named_child<QWidget>(*window_, "pushButton_record");
  QWidget& sound_list = *named_child<QWidget>(*window_, "comboBox_mic");
  QWidget& feedback = *named_child<QWidget>(*window_, "pushButton_feedback");
  const QPoint border = frame().pos() + QPoint(1, 1);
  auto buttons = [&] {
    std::string shown;
    for (const char* b : {"pushButton_ok", "pushButton_cancel", "pushButton_pause", "pushButton_stop",
                          "pushButton_continue"})
      if (bar_button(b).isVisible()) shown += std::string(b + 11) + " ";
    return shown;
  };
  auto border_is = [&](const char* colour) {
    return wait_until([&] { return near(screen_pixel(border.x(), border.y()), QColor(colour), 8); });
  };

  EXPECT_EQ(window_->capture_state(), 100);
  EXPECT_EQ(buttons(), "ok cancel ");
  EXPECT_TRUE(frame().is_editable());
  EXPECT_TRUE(border_is("#3FA7FF"));

  ASSERT_TRUE(start());
  EXPECT_EQ(buttons(), "pause stop ");
  EXPECT_FALSE(frame().is_editable());
  EXPECT_TRUE(border_is("#3CFF00"));
  EXPECT_TRUE(same_icon(tray.icon(), kRecordingIcon));
  EXPECT_FALSE(record_button.isEnabled());
  EXPECT_FALSE(sound_list.isEnabled());
  EXPECT_TRUE(feedback.toolTip().isEmpty());
  QTest::qWait(1000);

  click(bar_button("pushButton_pause"));
  const qint64 paused_at = running_.elapsed();
  EXPECT_EQ(window_->capture_state(), 102);
  EXPECT_EQ(buttons(), "stop continue ");
  EXPECT_TRUE(border_is("#FF0000"));
  EXPECT_TRUE(same_icon(tray.icon(), kIdleIcon));
  EXPECT_FALSE(record_button.isEnabled());
  QTest::qWait(1500);

  click(bar_button("pushButton_continue"));
  const qint64 paused_for = running_.elapsed() - paused_at;
  EXPECT_EQ(window_->capture_state(), 101);
  EXPECT_EQ(buttons(), "pause stop ");
  EXPECT_TRUE(border_is("#3CFF00"));
  EXPECT_TRUE(same_icon(tray.icon(), kRecordingIcon));
  QTest::qWait(1000);

  const double running_at_click = (running_.elapsed() - paused_for) / 1000.0;
  stop();
  const double running_at_stop = (running_.elapsed() - paused_for) / 1000.0;
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(frame().is_editable());
  EXPECT_TRUE(same_icon(tray.icon(), kIdleIcon));
  EXPECT_TRUE(record_button.isEnabled());
  EXPECT_TRUE(sound_list.isEnabled());
  EXPECT_EQ(feedback.toolTip(), QStringLiteral("反馈"));
  EXPECT_EQ(named_child<QWidget>(*window_, "pushButton_open_dir")->toolTip(), QStringLiteral("打开文件目录"));
  EXPECT_TRUE(named_child<QWidget>(*window_, "widget_info")->isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_EQ(window_->height(), 302);
  EXPECT_TRUE(window_->isVisible());

  const std::string path = qx::utils::path_join(output_dir_, new_file());
  expect_duration_within(duration_of(path), running_at_click, running_at_stop);
}

// The recording thread's grab (the screen, the cursor, the conversion into a frame of the
// engine's, the hand-over) gives the engine one frame per call while a recording runs, and
// nothing before or after it. Called here while the recording is paused, when the thread itself
// waits at the pause gate and neither grabs nor touches its screen.
TEST_F(KorvelRecording, TheGrabHandsOneFramePerCallOnlyDuringARecording) {
  prepare(1);
  CEncoder& encoder = *qx::common::Singleton<CEncoder>::instance();
  RecordingSession& session = window_->recording_session();
  const auto grab = [&] { return session.grab_frame(kInside.x(), kInside.y(), kInside.width(), kInside.height()); };
  const int before_start = encoder.frames_taken_over();
  EXPECT_FALSE(grab()) << "no screen is open before the recording";
  EXPECT_EQ(encoder.frames_taken_over(), before_start);

  ASSERT_TRUE(start());
  ASSERT_EQ(window_->m_nCapWidth, kInside.width());
  ASSERT_EQ(window_->m_nCapHeight, kInside.height());
  QTest::qWait(500);
  click(bar_button("pushButton_pause"));
  QTest::qWait(300);  // a grab the thread had begun before the pause is done by now
  const int before = encoder.frames_taken_over();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(grab()) << "grab " << i;
  EXPECT_EQ(encoder.frames_taken_over() - before, 3);
  click(bar_button("pushButton_continue"));
  stop();

  const int after_stop = encoder.frames_taken_over();
  EXPECT_FALSE(grab()) << "the stop closed the screen";
  EXPECT_EQ(encoder.frames_taken_over(), after_stop);
  EXPECT_GT(duration_of(qx::utils::path_join(output_dir_, new_file())), 0.3);
}

// The ways an output folder goes wrong: it is removed after it was chosen, or it exists but takes
// no new file (checked as root, whom no folder's permissions stop).
enum class BadFolder { removed_after_choice, read_only_mount, immutable };

class KorvelBadFolder : public KorvelRecording, public ::testing::WithParamInterface<BadFolder> {};

// Refused with its own reason when chosen and at the start. A refused start puts the chosen area
// with its frozen picture away and gives the window back, where a new selection records; before,
// the frame stayed over the live screen, and a folder that takes no file was called missing.
TEST_P(KorvelBadFolder, IsRefusedWithItsReasonAndTheWindowComesBack) {
  const QString missing = QStringLiteral("您选择的保存路径不存在");
  const QString takes_no_file = QStringLiteral("您选择的保存路径无法写入");
  open_window();
  std::unique_ptr<UnwritableFolder> unwritable;
  std::string folder;
  QString reason;
  if (GetParam() == BadFolder::removed_after_choice) {
    folder = qx::utils::path_join(out_.path(), "chosen");
    ASSERT_EQ(qx::utils::ensure_directory_path(folder), 0);
    choose_folder(folder);
    EXPECT_EQ(path_field().text().toStdString(), folder + "/") << "a good folder is taken";
    ASSERT_TRUE(qx::utils::remove_path(folder));
    reason = missing;
  } else {
    unwritable = std::make_unique<UnwritableFolder>(GetParam() == BadFolder::immutable
                                                        ? UnwritableFolder::Kind::immutable
                                                        : UnwritableFolder::Kind::read_only_mount);
    if (!unwritable->available()) GTEST_SKIP() << unwritable->why();
    folder = unwritable->path();
    reason = takes_no_file;
    choose_folder(folder);
    EXPECT_EQ(info_label().text(), reason) << "refused when chosen";
    EXPECT_EQ(path_field().text().toStdString(), output_dir_) << "the field keeps its folder";
    EXPECT_EQ(window_->capture_state(), 104);
    // As a folder kept from an earlier run that can take no file now.
    path_field().setText(QString::fromStdString(folder));
  }
  show_quadrants(kInside);
  place_frame(kInside);
  RegEdit(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient", true).write_dword(L"use_capture", 0);
  click(bar_button("pushButton_ok"));

  EXPECT_EQ(window_->capture_state(), 104);
  EXPECT_EQ(info_label().text(), reason);
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_TRUE(wait_until([&] { return window_->isVisible(); })) << "the window is back";
  EXPECT_FALSE(frame().isVisible()) << "the frozen picture is put away";
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
  EXPECT_EQ(ReadRegEdit(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient").get_dword(L"use_capture"), 1u);
  if (unwritable)
    EXPECT_TRUE(files_in(folder).empty());
  else
    EXPECT_FALSE(qx::utils::path_exists(folder)) << "the start makes no folder";

  // Another folder that takes files puts the folder's red bar away, and a new selection with it
  // records.
  choose_folder(output_dir_);
  EXPECT_EQ(path_field().text().toStdString(), output_dir_ + "/");
  EXPECT_FALSE(named_child<QWidget>(*window_, "widget_info")->isVisible()) << info_label().text().toStdString();
  place_frame(kInside);
  EXPECT_EQ(window_->capture_state(), 100);
  before_ = files_in(output_dir_);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_pictures(3));  // a file needs pictures, which a loaded machine makes late
  stop();
  EXPECT_FALSE(new_file().empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, KorvelBadFolder,
                         ::testing::Values(BadFolder::removed_after_choice, BadFolder::read_only_mount,
                                           BadFolder::immutable),
                         [](const ::testing::TestParamInfo<BadFolder>& info) {
                           switch (info.param) {
                             case BadFolder::removed_after_choice:
                               return std::string("RemovedAfterItWasChosen");
                             case BadFolder::read_only_mount:
                               return std::string("OnAReadOnlyFileSystem");
                             default:
                               return std::string("Immutable");
                           }
                         });

TEST_F(KorvelRecording, ATooSmallFrameIsRefusedAndTheStartCanBeTriedAgain) {
  prepare(0);
  // The frame's own resizing never goes below the smallest size; a program-set size can.
  frame().setMinimumSize(0, 0);
  frame().setGeometry(QRect(kInside.topLeft() - QPoint(4, 4), QSize(127, 300)));
  ASSERT_EQ(frame().width(), 127);
  click(bar_button("pushButton_ok"));
  EXPECT_EQ(window_->capture_state(), 104);
  EXPECT_EQ(info_label().text(), QStringLiteral("录制失败，录制区域最小支持128×96"));
  EXPECT_TRUE(files_in(output_dir_).empty());
  EXPECT_FALSE(frame().isVisible()) << "the area is put away";
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(window_->isVisible());

  // Chosen again, larger.
  place_frame(QRect(kInside.topLeft(), QSize(193, 142)));
  ASSERT_EQ(frame().size(), QSize(201, 150));
  ASSERT_TRUE(start());
  EXPECT_EQ(window_->m_nCapWidth, 192);
  EXPECT_EQ(window_->m_nCapHeight, 142);
  QTest::qWait(700);
  stop();
  const std::string path = qx::utils::path_join(output_dir_, new_file());
  std::map<std::string, std::string> file = probe(path);
  EXPECT_EQ(file["video.width"], "192");
  EXPECT_EQ(file["video.height"], "142");
}

// The recording thread cannot open the screen: the red bar, the frame and bar put away, the
// state idle again; and a stop pressed at once does not wait for the error message.
TEST_F(KorvelRecording, AThreadErrorShowsTheRedBarAndAStopMeanwhileDoesNotHang) {
  prepare(0);
  const std::string display = std::getenv("DISPLAY");
  ::setenv("DISPLAY", ":65000", 1);  // only the recording thread opens a new connection
  click(bar_button("pushButton_ok"));
  click(bar_button("pushButton_stop"));
  ::setenv("DISPLAY", display.c_str(), 1);
  ASSERT_TRUE(wait_until([&] { return info_label().text() == QStringLiteral("录制错误,桌面句柄创建失败"); }));
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }));
  // The thread's own word of the error, which the stop overtook, changes nothing any more: the
  // bar was shown once, and the window stays idle.
  ASSERT_TRUE(wait_until([&] { return !capture_reports(usage_, "error_code").empty(); }, 10000));
  QTest::qWait(500);
  EXPECT_EQ(window_->capture_state(), 103);
  EXPECT_EQ(capture_reports(usage_, "error_code").size(), 1u) << "the red bar was shown more than once";
  EXPECT_TRUE(named_child<QWidget>(*window_, "widget_info")->isVisible());
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
  EXPECT_TRUE(files_in(output_dir_).empty());
  EXPECT_TRUE(window_->isVisible());

  // A new selection records.
  place_frame(kInside);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_pictures(3));  // a file needs pictures, which a loaded machine makes late
  stop();
  EXPECT_FALSE(new_file().empty());
}

// The end hotkey right after the begin hotkey, before the first picture or before the recording
// has finished starting: a cancelled start, not a failure. No red bar, no file left behind (or a
// short one that plays), the window idle; and the next recording records.
class KorvelQuickStop : public KorvelRecording, public ::testing::WithParamInterface<int> {};

TEST_P(KorvelQuickStop, IsACancelledStartAndTheNextRecordingRecords) {
  prepare(GetParam());
  QWidget& info_bar = *named_child<QWidget>(*window_, "widget_info");
  QWidget& play = *named_child<QWidget>(*window_, "pushButton_info_play");
  for (int gap_ms : {0, 20, 50, 100, 150, 300}) {
    SCOPED_TRACE("F11 " + std::to_string(gap_ms) + " ms after F9");
    if (window_->capture_state() != 100) place_frame(kInside);
    const std::set<std::string> before = files_in(output_dir_);
    window_->on_hotkey(kHotkeyBegin);
    ASSERT_EQ(window_->capture_state(), 101);
    if (gap_ms > 0) QTest::qWait(gap_ms);
    window_->on_hotkey(kHotkeyEnd);
    // A word of the thread still on its way would arrive now.
    QTest::qWait(300);
    EXPECT_EQ(window_->capture_state(), 103);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
    const std::set<std::string> after = files_in(output_dir_);
    if (after == before) {
      EXPECT_FALSE(info_bar.isVisible()) << "shown: " << info_label().text().toStdString();
    } else {
      const std::string name = only_new_file(before, after);
      EXPECT_EQ(info_label().text(), QStringLiteral("已保存  ") + QString::fromStdString(name));
      EXPECT_TRUE(play.isVisible());
      const FileEnd end = read_to_end(qx::utils::path_join(output_dir_, name));
      EXPECT_GT(end.decoded_pictures, 0) << end.errors;
      EXPECT_TRUE(plays_to_its_end(end)) << name;
    }
  }
  EXPECT_TRUE(capture_reports(usage_, "error_code").empty());
  // Each start that began is reported as ended, cancelled or not.
  EXPECT_TRUE(wait_until([&] { return capture_reports(usage_, "end_record").size() == 6; }, 10000));
  EXPECT_EQ(capture_reports(usage_, "begin_record").size(), 6u);

  place_frame(kInside);
  before_ = files_in(output_dir_);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_pictures(5));
  stop();
  const std::string name = new_file();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(info_label().text(), QStringLiteral("已保存  ") + QString::fromStdString(name));
  EXPECT_TRUE(plays_to_its_end(read_to_end(qx::utils::path_join(output_dir_, name))));
}

INSTANTIATE_TEST_SUITE_P(Types, KorvelQuickStop, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "flv" : "mp4");
                         });

// An exception on any thread of a recording ends the recording with the red bar, as a fault of
// the engine does; it never takes the program down, and the file keeps what was recorded.
enum class FaultyThread { grab, encoder, clock, sound_reader };

class KorvelThreadFault : public KorvelRecording, public ::testing::WithParamInterface<FaultyThread> {
 protected:
  void SetUp() override {
    KorvelRecording::SetUp();
    if (IsSkipped()) return;
    if (GetParam() != FaultyThread::grab && !FailingAllocations::available())
      GTEST_SKIP() << "the sanitizer owns operator new";
    if (GetParam() == FaultyThread::sound_reader) {
      // A server of the test's own, to take away.
      ASSERT_TRUE(sound_server_.start());
      ::setenv("PULSE_SERVER", sound_server_.address().c_str(), 1);
    }
  }
  void TearDown() override {
    out_of_memory_.reset();
    engine().set_test_encode_delay_ms(0);
    if (window_) window_->recording_session().set_test_grab_fault(false);
    KorvelRecording::TearDown();
  }
  static CEncoder& engine() { return *qx::common::Singleton<CEncoder>::instance(); }

  // Some pictures are in the file first (the encoder holds the first few back).
  bool wait_for_some_in_the_file() {
    return wait_until(
        [&] {
          const std::string file = new_file();
          return !file.empty() && qx::utils::file_size(qx::utils::path_join(output_dir_, file)) > 8192;
        },
        30000);
  }

  // Memory runs out on the thread at its next allocation, which comes soon: the clock's queue
  // takes a new block every few dozen frames; the encoder thread, held up for two seconds, takes
  // two seconds of sound at once; a sound reader whose server went away asks why. The grab
  // thread's own allocations lie in its grabs, which take a fault as a failed grab: its fault is
  // the session's hook. With `memory_stays_out` every later allocation of the thread fails too,
  // until out_of_memory_ goes.
  void make_fault(bool memory_stays_out = false) {
    static const char* const names[] = {"GrabAreaThread", "encoder_thread", "grab_thread", "sound_reader"};
    AllocationFault fault{AllocationFault::Thread::named, names[static_cast<int>(GetParam())]};
    if (memory_stays_out) {
      fault.count = AllocationFault::kEvery;
      fault.then_any_size = true;
    }
    if (GetParam() == FaultyThread::grab) {
      if (memory_stays_out) out_of_memory_.emplace(fault);
      window_->recording_session().set_test_grab_fault(true);
      return;
    }
    if (GetParam() == FaultyThread::encoder) fault.at_least = 64 << 10;
    out_of_memory_.emplace(fault);
    if (GetParam() == FaultyThread::encoder) engine().set_test_encode_delay_ms(2000);
    if (GetParam() == FaultyThread::sound_reader) sound_server_.kill();
  }

  ScopedEnv sound_server_choice_{"PULSE_SERVER"};
  TempDir sound_server_dir_;
  PrivateSoundServer sound_server_{sound_server_dir_.path()};
  std::optional<FailingAllocations> out_of_memory_;
};

TEST_P(KorvelThreadFault, AnExceptionEndsTheRecordingWithTheRedBar) {
  prepare(0);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_some_in_the_file());
  make_fault();
  const QString failed = capture_error_message(ERROR_ENCODER_OUTPUT);
  ASSERT_TRUE(wait_until([&] { return info_label().text() == failed; }, 30000))
      << "shown: " << info_label().text().toStdString();
  if (out_of_memory_) EXPECT_EQ(out_of_memory_->failed(), 1);
  out_of_memory_.reset();
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }, 30000));
  EXPECT_EQ(info_label().text(), failed) << "the stop keeps the red bar";
  EXPECT_TRUE(named_child<QWidget>(*window_, "widget_info")->isVisible());
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
  const std::string file = new_file();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(plays_to_its_end(read_to_end(qx::utils::path_join(output_dir_, file))));
}

std::string faulty_thread_name(const ::testing::TestParamInfo<FaultyThread>& info) {
  static const char* const names[] = {"Grab", "Encoder", "Clock", "SoundReader"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Threads, KorvelThreadFault,
                         ::testing::Values(FaultyThread::grab, FaultyThread::encoder, FaultyThread::clock,
                                           FaultyThread::sound_reader),
                         faulty_thread_name);

// Memory that stays out after the fault on the thread that tells the window (the grab thread of
// its own fault, the encoder thread of its own): the file is finished without it, and the red bar
// comes once memory is back, without a stop in between.
class KorvelThreadFaultMemoryOut : public KorvelThreadFault {};

TEST_P(KorvelThreadFaultMemoryOut, TheFileIsFinishedFirstAndTheRedBarComesOnceMemoryIsBack) {
  if (!FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  prepare(0);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_some_in_the_file());
  const std::string path = qx::utils::path_join(output_dir_, new_file());
  make_fault(true);
  // The recording lets go of its file once it is finished; then the thread tries to tell the
  // window (each try fails at its first allocation, as may a trace line of the thread's).
  ASSERT_TRUE(wait_until([&] { return !holds_open(path); }, 30000));
  const int failed_when_finished = out_of_memory_->failed();
  EXPECT_TRUE(wait_until([&] { return out_of_memory_->failed() >= failed_when_finished + 3; }, 10000));
  const QString failed = capture_error_message(ERROR_ENCODER_OUTPUT);
  EXPECT_NE(info_label().text(), failed) << "told while memory was out";
  EXPECT_TRUE(plays_to_its_end(read_to_end(path)));

  out_of_memory_.reset();
  ASSERT_TRUE(wait_until([&] { return info_label().text() == failed; }, 30000))
      << "shown: " << info_label().text().toStdString();
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }, 30000));
  EXPECT_EQ(info_label().text(), failed) << "the stop keeps the red bar";
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
  EXPECT_EQ(qx::utils::path_join(output_dir_, new_file()), path);
}

INSTANTIATE_TEST_SUITE_P(Threads, KorvelThreadFaultMemoryOut,
                         ::testing::Values(FaultyThread::grab, FaultyThread::encoder), faulty_thread_name);

// Spots of the recorded area (kInside's size) and the quadrant each lies in.
struct QuadrantSpot {
  int x, y, quadrant;
};
constexpr QuadrantSpot kQuadrantSpots[] = {{3, 3, 0},   {80, 60, 0},  {318, 3, 1},   {241, 60, 1},
                                           {3, 238, 2}, {80, 181, 2}, {318, 238, 3}, {241, 181, 3}};

// Whether every spot shows its quadrant where it lies inside `on_screen`, black elsewhere.
bool shows_quadrants(const QImage& picture, const QRect& on_screen) {
  if (picture.isNull()) return false;
  for (const QuadrantSpot& s : kQuadrantSpots) {
    const QColor want = on_screen.contains(s.x, s.y) ? QuadrantWidget::colour(s.quadrant) : QColor(Qt::black);
    if (!near(picture.pixelColor(s.x, s.y), want)) return false;
  }
  return true;
}

// Every decoded picture of a file, as RGB rows of width x height.
std::vector<QImage> pictures_of(const std::string& path, int width, int height) {
  ProgramResult r = run_program(
      {"ffmpeg", "-v", "error", "-i", path, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  std::vector<QImage> pictures;
  const size_t size = static_cast<size_t>(width) * height * 3;
  for (size_t at = 0; at + size <= r.out.size(); at += size)
    pictures.push_back(
        QImage(reinterpret_cast<const uchar*>(r.out.data() + at), width, height, width * 3, QImage::Format_RGB888)
            .copy());
  return pictures;
}

// The pointer at the recorded area's edges, its picture partly outside: the part inside is in
// the recording (before, a pointer touching an edge vanished from it).
TEST_F(KorvelRecording, ThePointerAtAnEdgeIsDrawnAsFarAsItIsInside) {
  struct Case {
    QPoint at;          // the pointer in the recorded area
    QRect visible;      // the part of its picture that must show, in the area
    int quadrant;       // under it
  } cases[] = {{{0, 60}, {0, 62, 6, 10}, 0}, {{316, 60}, {316, 62, 6, 10}, 1}, {{100, 236}, {100, 236, 6, 6}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    prepare(1);
    QCursor::setPos(kInside.topLeft() + c.at);
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_for_pictures(5));
    stop();
    const std::vector<QImage> pictures = pictures_of(qx::utils::path_join(output_dir_, new_file()), 322, 242);
    ASSERT_FALSE(pictures.empty());
    const QImage& picture = pictures.front();
    int pointer = 0;
    for (int y = c.visible.top(); y <= c.visible.bottom(); ++y)
      for (int x = c.visible.left(); x <= c.visible.right(); ++x)
        pointer += near(picture.pixelColor(x, y), QuadrantWidget::colour(c.quadrant), 60) ? 0 : 1;
    EXPECT_GT(pointer, 4) << "no pointer drawn";
    window_.reset();
  }
}

// A screen the grabber cannot read (8 bits a pixel through a palette) ends the start with the
// desktop error, and no file is left.
TEST_F(KorvelRecording, AnEightBitPaletteScreenIsRefusedWithTheDesktopError) {
  prepare(1);
  const std::string display = std::getenv("DISPLAY");
  {
    PrivateXServer eight_bits("640x480x8");  // only the recording thread opens a new connection
    click(bar_button("pushButton_ok"));
    EXPECT_TRUE(wait_until([&] { return info_label().text() == QStringLiteral("录制错误,桌面句柄创建失败"); }));
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  // The error bar stops the recording; the stop leaves the error's text in place.
  EXPECT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }));
  EXPECT_EQ(info_label().text(), QStringLiteral("录制错误,桌面句柄创建失败"));
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_TRUE(files_in(output_dir_).empty());
}

// Recordings whose thread grabs a private server of its own ("WxHxDEPTH"): the quadrants are
// painted there at the recorded area, and that server's pointer lies outside it.
class KorvelRecordingOtherScreen : public KorvelRecording, public ::testing::WithParamInterface<const char*> {
 protected:
  bool start_on(const char* screen) {
    const std::string display = std::getenv("DISPLAY");
    server_ = std::make_unique<PrivateXServer>(screen);
    quadrants_ = std::make_unique<QuadrantWindow>(kInside.x(), kInside.y(), kInside.width(), kInside.height());
    const bool started = start();  // only the recording thread opens new connections meanwhile
    ::setenv("DISPLAY", display.c_str(), 1);
    return started;
  }
  std::unique_ptr<PrivateXServer> server_;
  std::unique_ptr<QuadrantWindow> quadrants_;
};

TEST_P(KorvelRecordingOtherScreen, IsRecordedInItsColours) {
  prepare(1);
  ASSERT_TRUE(start_on(GetParam()));
  ASSERT_TRUE(wait_for_pictures(10));
  stop();
  const std::string path = qx::utils::path_join(output_dir_, new_file());
  const std::vector<QImage> pictures = pictures_of(path, kInside.width(), kInside.height());
  ASSERT_FALSE(pictures.empty());
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_TRUE(shows_quadrants(pictures[i], QRect(QPoint(0, 0), kInside.size()))) << GetParam() << ", picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Depths, KorvelRecordingOtherScreen,
                         ::testing::Values("1280x720x24", "1280x720x16", "1280x720x15"));

// The screen made smaller than the recorded area while recording: the part still on the screen
// goes on being recorded, the rest is black; grown back, the whole area returns.
TEST_F(KorvelRecordingOtherScreen, AScreenResizedWhileRecordingKeepsWhatIsOnIt) {
  prepare(1);
  ASSERT_TRUE(start_on("1280x720x24"));
  ASSERT_TRUE(wait_for_pictures(10));
  ScreenResizer resizer(server_->display().c_str());
  resizer.resize(400, 300);  // the area's corner is at (200, 150): a quarter of it stays on
  ASSERT_TRUE(wait_for_pictures(20));
  resizer.resize(1280, 720);
  ASSERT_TRUE(wait_for_pictures(20));
  stop();
  const std::string name = new_file();
  EXPECT_EQ(info_label().text(), QStringLiteral("已保存  ") + QString::fromStdString(name));
  const std::vector<QImage> pictures =
      pictures_of(qx::utils::path_join(output_dir_, name), kInside.width(), kInside.height());
  ASSERT_GE(pictures.size(), 30u);
  // Whole, then (a picture or two taken during a resize aside) the quarter, then whole again.
  const QRect whole(QPoint(0, 0), kInside.size());
  const QRect quarter(0, 0, 400 - kInside.x(), 300 - kInside.y());
  std::string phases;
  for (const QImage& picture : pictures) {
    const char phase = shows_quadrants(picture, whole) ? 'W' : shows_quadrants(picture, quarter) ? 'q' : '?';
    if (phases.empty() || phases.back() != phase) phases += phase;
  }
  EXPECT_TRUE(std::regex_match(phases, std::regex("W\\??q+\\??W"))) << "phases: " << phases;
  int quarters = 0;
  for (const QImage& picture : pictures) quarters += shows_quadrants(picture, quarter) ? 1 : 0;
  EXPECT_GE(quarters, 15) << "the small screen's pictures are missing";
}

// A file taken away while it is written is not reported as saved.
TEST_F(KorvelRecording, AFileThatIsGoneAfterStopIsNotReportedAsSaved) {
  prepare(1);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_pictures(5));
  ASSERT_TRUE(qx::utils::remove_path(qx::utils::wstring_to_utf8(window_->last_file())));
  stop();
  EXPECT_EQ(info_label().text(), QStringLiteral("录制错误,编码器初始化失败"));
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
}

TEST_F(KorvelRecording, TwoRecordingsInOneSecondKeepBothFiles) {
  prepare(1);
  // Just after a second begins, so both starts fall into it.
  ASSERT_TRUE(wait_until([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 50; }, 2000));
  for (int i = 0; i < 2; ++i) {
    if (i == 1) place_frame(kInside);
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_for_pictures(3));  // a file needs pictures, which a loaded machine makes late
    stop();
  }
  const std::set<std::string> after = files_in(output_dir_);
  ASSERT_EQ(after.size(), 2u);
  for (const std::string& name : after)
    EXPECT_EQ(probe(qx::utils::path_join(output_dir_, name))["video.codec_name"], "h264") << name;
}

// Someone else's files under the names of the coming seconds: they keep their content, and the
// saved-file bar names the numbered file the recording really went to.
TEST_F(KorvelRecording, AFileUnderTheChosenNameIsKeptAndTheBarNamesTheNumberedOne) {
  prepare(1);
  const std::time_t now = std::time(nullptr);
  std::set<std::string> taken;
  for (std::time_t when = now - 1; when <= now + 30; ++when) {
    const std::string name = wide_to_ansi(output_file_name_at(when, "mp4", "")).get();
    std::ofstream(qx::utils::path_join(output_dir_, name)) << "someone else's";
    taken.insert(name);
  }
  before_ = files_in(output_dir_);
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for_pictures(3));
  stop();
  ASSERT_LT(std::time(nullptr), now + 30) << "the recording began after the names made for it";

  const std::string name = new_file();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.substr(name.size() - 6), "-2.mp4");
  EXPECT_EQ(taken.count(name.substr(0, name.size() - 6) + ".mp4"), 1u) << name;
  EXPECT_EQ(info_label().text(), QStringLiteral("已保存  ") + QString::fromStdString(name));
  const std::string path = qx::utils::path_join(output_dir_, name);
  EXPECT_EQ(window_->last_file(), qx::utils::utf8_to_wstring(path));
  EXPECT_EQ(probe(path)["video.codec_name"], "h264");
  for (const std::string& other : taken) EXPECT_EQ(read_all(qx::utils::path_join(output_dir_, other)), "someone else's");
}

TEST_F(KorvelRecording, ClosingWhileRecordingFinishesTheFile) {
  prepare(1);
  ASSERT_TRUE(start());
  QTest::qWait(1500);
  const double running_at_close = running_.elapsed() / 1000.0;
  close_and_quit(*window_);
  const double running_at_end = running_.elapsed() / 1000.0;
  const std::string path = qx::utils::path_join(output_dir_, new_file());
  EXPECT_EQ(probe(path)["video.codec_name"], "h264");
  expect_duration_within(duration_of(path), running_at_close, running_at_end);
  QSettings saved(QString::fromStdString(settings_path()), QSettings::IniFormat);
  EXPECT_EQ(saved.value("desktop_filetype").toInt(), 1);
}

// What a second start of the program sends: the hidden window comes back; a full disk stops the
// recording with its message.
TEST_F(KorvelRecording, WindowMessagesBringTheWindowBackAndStopOnAFullDisk) {
  prepare(1);
  window_->hide();
  ASSERT_EQ(qx::utils::send_to_window("PalvoKorvelCapture", nullptr, 0, 0, qx::utils::kMsgBringToFront, 0), 0);
  EXPECT_TRUE(wait_until([&] { return window_->isVisible(); }));

  ASSERT_TRUE(start());
  QTest::qWait(500);
  ASSERT_EQ(qx::utils::send_to_window("PalvoKorvelCapture", nullptr, 0, 0, qx::utils::kMsgDiskFull, 0), 0);
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }));
  EXPECT_EQ(info_label().text(), QStringLiteral("磁盘空间已满，停止录制"));
}

// Without a sound server the recording goes on with silence; the control bar says so until a
// server answers, and the saved-file bar says so after the stop.
TEST_F(KorvelRecording, TheBarsTellWhileTheSoundIsCutOffAndAfterTheStop) {
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  const std::string saved = std::getenv("PULSE_SERVER");
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);  // nothing answers there yet
  prepare(0);
  ASSERT_TRUE(start());
  QLabel& notice = *named_child<QLabel>(bar(), "label_sound_notice");
  EXPECT_TRUE(wait_until([&] { return bar().sound_notice_shown(); }, 10000)) << "the bar says the sound is cut off";
  EXPECT_EQ(notice.text(), QString::fromUtf8(kSoundLostNotice));
  EXPECT_EQ(bar().height(), 48 + notice.height()) << "the line lies under the buttons";
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(wait_until([&] { return !bar().sound_notice_shown(); }, 10000)) << "and no more once it is back";
  EXPECT_EQ(bar().size(), QSize(218, 48));
  stop();
  ::setenv("PULSE_SERVER", saved.c_str(), 1);

  const std::string name = new_file();
  EXPECT_EQ(info_label().text(),
            QStringLiteral("已保存  ") + QString::fromStdString(name) + QStringLiteral("（录制中声音曾断开，以静音补齐）"));
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible()) << "the file is saved all the same";
  std::map<std::string, std::string> file = probe(qx::utils::path_join(output_dir_, name));
  EXPECT_EQ(file["audio.codec_name"], "aac") << "the track is there, silence where the sound was cut off";
}

}  // namespace
}  // namespace palvo::test
