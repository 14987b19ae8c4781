// The recording's tables: error messages, capture sizes, list texts to codes, rate control and
// what engine failures stand for.

#include "app/recording_choices.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(RecordingChoices, EveryErrorCodeHasItsMessage) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {2001001, "录制错误,桌面句柄创建失败"},
      {2001002, "录制错误,桌面句柄创建失败"},
      {2001003, "录制错误,编码器初始化失败"},
      {2001004, "录制错误,编码器启动失败,请尝试重启软件"},
      {2001005, "检测本机不支持您选择的音频模式，请重新选择"},
      {2001006, "您要播放的文件不存在"},
      {2001007, "您选择的保存路径不存在"},
      {2001008, "磁盘空间已满，停止录制"},
      {2001009, "录制失败，录制区域最小支持128×96"},
  };
  for (const auto& row : table) EXPECT_EQ(capture_error_message(row.code), QString::fromUtf8(row.text)) << row.code;
  EXPECT_TRUE(capture_error_message(2001010).isEmpty());
  EXPECT_TRUE(capture_error_message(0).isEmpty());
}

TEST(RecordingChoices, CaptureSizeIsTheFrameLessItsBorderMadeEven) {
  const struct {
    int frame_width, frame_height, width, height;
    bool accepted;
  } table[] = {
      {128, 96, 120, 88, true},       {201, 150, 192, 142, true}, {1280, 720, 1272, 712, true},
      {127, 300, 118, 292, false},    {300, 95, 292, 86, false},  {129, 97, 120, 88, true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(capture_extent(row.frame_width), row.width) << row.frame_width;
    EXPECT_EQ(capture_extent(row.frame_height), row.height) << row.frame_height;
    EXPECT_EQ(frame_large_enough(row.frame_width, row.frame_height), row.accepted);
  }
}

TEST(RecordingChoices, ListTextsGiveTheirCodes) {
  const QStringList& sounds = sound_list_items();
  ASSERT_EQ(sounds.size(), 3);
  EXPECT_EQ(sound_type_for_text(sounds[0]), 201);
  EXPECT_EQ(sound_type_for_text(sounds[1]), 202);
  EXPECT_EQ(sound_type_for_text(sounds[2]), 203);
  EXPECT_EQ(sound_type_for_text(QStringLiteral("other")), 201);
  const QStringList& qualities = quality_list_items();
  ASSERT_EQ(qualities.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(quality_for_text(qualities[i]), 100 + i);
  EXPECT_EQ(quality_for_text(QString()), 103);
  EXPECT_EQ(file_type_for_text(QStringLiteral("flv")), "flv");
  EXPECT_EQ(file_type_for_text(QStringLiteral("mp4")), "mp4");
  EXPECT_EQ(file_type_for_text(QStringLiteral("avi")), "");
}

// The recommended quality's step goes by the frame the user picked: a whole screen reaches the
// step of its own size although the picture inside the border is 8 pixels smaller.
TEST(RecordingChoices, RateControlByQualityAndTheFramesSize) {
  const struct {
    int quality, frame_width, frame_height;
    bool use_bit_rate;
    int bit_rate, crf;
  } table[] = {
      {100, 1920, 1080, true, 3500000, 0}, {100, 1920, 800, true, 3500000, 0}, {100, 1921, 801, true, 3500000, 0},
      {100, 1919, 1080, true, 2000000, 0}, {100, 1920, 799, true, 2000000, 0}, {100, 1280, 544, true, 2000000, 0},
      {100, 1366, 768, true, 2000000, 0},  {100, 1279, 720, true, 1200000, 0}, {100, 960, 400, true, 1200000, 0},
      {100, 959, 720, true, 800000, 0},    {100, 128, 96, true, 800000, 0},    {101, 1280, 720, false, 0, 16},
      {102, 328, 248, false, 0, 22},       {103, 328, 248, false, 0, 28},      {99, 328, 248, true, 1000000, 0},
  };
  for (const auto& row : table) {
    VideoParams video;
    video.width = capture_extent(row.frame_width);
    video.height = capture_extent(row.frame_height);
    apply_rate_control(row.quality, video);
    const std::string label =
        std::to_string(row.quality) + " " + std::to_string(row.frame_width) + "x" + std::to_string(row.frame_height);
    EXPECT_EQ(video.use_bit_rate, row.use_bit_rate) << label;
    EXPECT_EQ(video.bit_rate, row.bit_rate) << label;
    EXPECT_EQ(video.crf, row.crf) << label;
  }
}

TEST(RecordingChoices, EngineFailuresAndWhatTheUserIsTold) {
  EXPECT_EQ(encoder_init_error(-ENOENT), 2001007) << "the output folder is gone";
  EXPECT_EQ(encoder_init_error(-9), 2001004);
  EXPECT_EQ(encoder_init_error(-1), 2001004);
  for (int no_room : {ENOSPC, EDQUOT, EFBIG}) EXPECT_EQ(write_error_code(-no_room), 2001008) << no_room;
  EXPECT_EQ(write_error_code(-EIO), 2001003);
  EXPECT_EQ(write_error_code(-ENODATA), 2001003);
}

}  // namespace
