#include "app/recording_choices.h"

#include <cerrno>

#include "framework/files/file_helpers.h"

namespace {

struct ErrorText {
  int code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_DISPLAY_CONTEXT, "录制错误,桌面句柄创建失败"},
    {ERROR_MEMORY_CONTEXT, "录制错误,桌面句柄创建失败"},
    {ERROR_ENCODER_OUTPUT, "录制错误,编码器初始化失败"},
    {ERROR_ENCODER_START, "录制错误,编码器启动失败,请尝试重启软件"},
    {ERROR_SOUND_MODE, "检测本机不支持您选择的音频模式，请重新选择"},
    {ERROR_FILE_MISSING, "您要播放的文件不存在"},
    {ERROR_SAVE_PATH, "您选择的保存路径不存在"},
    {ERROR_DISK_FULL, "磁盘空间已满，停止录制"},
    {ERROR_AREA_TOO_SMALL, "录制失败，录制区域最小支持128×96"},
};

// The code of the first item whose text matches; the last code when none does.
template <size_t N>
int code_for_text(const QStringList& items, const QString& text, const int (&codes)[N]) {
  for (size_t i = 0; i + 1 < N; ++i)
    if (text == items.at(static_cast<int>(i))) return codes[i];
  return codes[N - 1];
}

}  // namespace

QString capture_error_message(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return QString::fromUtf8(e.text);
  return QString();
}

FolderFault output_folder_fault(const std::string& folder) {
  if (!qx::utils::is_directory(folder)) return FolderFault::missing;
  return qx::utils::can_create_file_in(folder) ? FolderFault::none : FolderFault::takes_no_file;
}

QString folder_fault_message(FolderFault fault) {
  switch (fault) {
    case FolderFault::missing:
      return capture_error_message(ERROR_SAVE_PATH);
    case FolderFault::takes_no_file:
      return QStringLiteral("您选择的保存路径无法写入");
    default:
      return QString();
  }
}

const QStringList& sound_list_items() {
  static const QStringList items = {QStringLiteral("仅录制电脑声音"), QStringLiteral("仅录制麦克声音"),
                                    QStringLiteral("同时录制电脑声音和麦克")};
  return items;
}

const QStringList& quality_list_items() {
  static const QStringList items = {QStringLiteral("推荐"), QStringLiteral("高画质"), QStringLiteral("一般画质"),
                                    QStringLiteral("低画质")};
  return items;
}

const QStringList& file_type_list_items() {
  static const QStringList items = {QStringLiteral("flv"), QStringLiteral("mp4")};
  return items;
}

int sound_type_for_text(const QString& text) {
  if (text == sound_list_items().at(2)) return SOUND_BOTH;
  if (text == sound_list_items().at(1)) return SOUND_MICROPHONE;
  return SOUND_COMPUTER;
}

int quality_for_text(const QString& text) {
  static const int codes[] = {QUALITY_RECOMMENDED, QUALITY_HIGH, QUALITY_NORMAL, QUALITY_LOW};
  return code_for_text(quality_list_items(), text, codes);
}

std::string file_type_for_text(const QString& text) {
  return file_type_list_items().contains(text) ? text.toStdString() : std::string();
}

bool frame_large_enough(int frame_width, int frame_height) {
  return frame_width >= kMinFrameWidth && frame_height >= kMinFrameHeight;
}

int capture_extent(int frame_extent) {
  const int inner = frame_extent - 2 * kFrameBorder;
  return inner - inner % 2;
}

void apply_rate_control(int quality, VideoParams& video) {
  struct Step {
    int width, height, bit_rate;
  };
  static const Step kRecommended[] = {{1920, 800, 3500000}, {1280, 544, 2000000}, {960, 400, 1200000}, {0, 0, 800000}};
  video.use_bit_rate = false;
  video.bit_rate = 0;
  video.crf = 0;
  switch (quality) {
    case QUALITY_RECOMMENDED: {
      // The step goes by the frame the user picked, not by what is left inside its border: a
      // whole 1920x1080 screen is a 1920x1080 picture. The frame is the capture size plus the
      // border, or one more when odd; as every step is even, both give the same step.
      const int frame_width = video.width + 2 * kFrameBorder;
      const int frame_height = video.height + 2 * kFrameBorder;
      video.use_bit_rate = true;
      for (const Step& s : kRecommended) {
        if (frame_width >= s.width && frame_height >= s.height) {
          video.bit_rate = s.bit_rate;
          break;
        }
      }
      break;
    }
    case QUALITY_HIGH:
      video.crf = 16;
      break;
    case QUALITY_NORMAL:
      video.crf = 22;
      break;
    case QUALITY_LOW:
      video.crf = 28;
      break;
    default:
      video.use_bit_rate = true;
      video.bit_rate = 1000000;
      break;
  }
}

// FFmpeg's errors from the system are its negated errno values.
int encoder_init_error(int init_result) {
  return init_result == -ENOENT ? ERROR_SAVE_PATH : ERROR_ENCODER_START;
}

int write_error_code(int write_error) {
  // No room left, the user's quota used up, or the file as large as its volume allows.
  const bool no_room = write_error == -ENOSPC || write_error == -EDQUOT || write_error == -EFBIG;
  return no_room ? ERROR_DISK_FULL : ERROR_ENCODER_OUTPUT;
}
