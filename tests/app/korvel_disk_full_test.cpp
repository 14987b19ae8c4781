// A recording into a folder that runs out of room, driven through the real main window: the red
// bar with the disk-full message, the stop as from the stop button, a timer that has stopped, and
// a file that plays to its end.

#include <QImage>
#include <QPainter>
#include <QTimer>

#include "tests/app/korvel_fixture.h"
#include "tests/engine/media_end.h"
#include "tests/support/small_volume.h"

namespace palvo::test {
namespace {

// A window of fresh noise 25 times a second: a picture no encoder can shrink, so that the
// recording fills its folder within seconds.
class NoiseWidget : public QWidget {
 public:
  NoiseWidget() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    timer_.start(40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage noise(size(), QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(noise.scanLine(y));
      for (int x = 0; x < noise.width(); ++x) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        row[x] = static_cast<uint32_t>(state_ >> 32);
      }
    }
    QPainter(this).drawImage(0, 0, noise);
  }

 private:
  QTimer timer_;
  uint64_t state_ = 7;
};

const QRect kInside(200, 150, 322, 242);

class KorvelDiskFull : public KorvelTest, public ::testing::WithParamInterface<int> {};

TEST_P(KorvelDiskFull, AFolderRunningOutOfRoomStopsTheRecordingWithTheDiskFullBar) {
  SmallVolume volume(4 << 20);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(volume.path())}});
  open_window(false);
  choose("comboBox_type", GetParam());
  choose("comboBox_quality", 1);  // high quality: constant quality, whatever the noise costs
  NoiseWidget noise;
  noise.setGeometry(kInside);
  noise.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
  place_frame(kInside);

  int ticks = 0;
  QObject::connect(&bar(), &controlbar::sig_refresh_time, [&] { ++ticks; });
  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_until([&] { return ticks > 0; }, 10000)) << "the recording did not start";
  ASSERT_TRUE(wait_until([&] { return info_label().text() == QStringLiteral("磁盘空间已满，停止录制"); }, 60000))
      << "shown: " << info_label().text().toStdString();
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }, 10000));
  EXPECT_EQ(info_label().text(), QStringLiteral("磁盘空间已满，停止录制")) << "the stop keeps the red bar";
  EXPECT_FALSE(named_child<QWidget>(*window_, "pushButton_info_play")->isVisible());
  EXPECT_FALSE(bar().isVisible());
  EXPECT_TRUE(named_child<QWidget>(*window_, "pushButton_record")->isEnabled());
  const int ticks_at_stop = ticks;
  QTest::qWait(2500);
  EXPECT_EQ(ticks, ticks_at_stop) << "the timer still runs";

  const std::set<std::string> files = files_in(volume.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string path = qx::utils::path_join(volume.path(), *files.begin());
  EXPECT_EQ(qx::utils::wstring_to_utf8(window_->last_file()), path);
  EXPECT_TRUE(plays_to_its_end(read_to_end(path)));
}

// Some tens of kilobytes left, too few for a recording to start: the start ends at once with the
// disk-full bar and keeps no file; a folder with room chosen then puts the bar away, as it does
// the other folder errors.
TEST_P(KorvelDiskFull, ANearlyFullFolderKeepsNoFileAndAFolderWithRoomPutsTheBarAway) {
  SmallVolume volume(1 << 20);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  ASSERT_GT(volume.fill_leaving(44 << 10), 0);
  write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(volume.path())}});
  open_window(false);
  choose("comboBox_type", GetParam());
  show_quadrants(kInside);
  place_frame(kInside);

  click(bar_button("pushButton_ok"));
  ASSERT_TRUE(wait_until([&] { return info_label().text() == QStringLiteral("磁盘空间已满，停止录制"); }, 20000))
      << "shown: " << info_label().text().toStdString();
  ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103 && !frame().isVisible(); }, 10000));
  EXPECT_EQ(files_in(volume.path()), std::set<std::string>{"filler"}) << "a file without a picture stayed";
  EXPECT_TRUE(wait_until([&] { return !capture_reports(usage_, "error_code").empty(); }, 10000));
  EXPECT_EQ(value_of(capture_reports(usage_, "error_code").front(), "ecode"), "2001008");

  QWidget& info_bar = *named_child<QWidget>(*window_, "widget_info");
  ASSERT_TRUE(info_bar.isVisible());
  choose_folder(output_dir_);
  EXPECT_EQ(path_field().text().toStdString(), output_dir_ + "/");
  EXPECT_FALSE(info_bar.isVisible()) << "still shown: " << info_label().text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, KorvelDiskFull, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "flv" : "mp4"; });

}  // namespace
}  // namespace palvo::test
