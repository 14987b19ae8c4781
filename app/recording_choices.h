#pragma once
// The recording's choices and codes: the recording states of the main window, the error codes
// with their messages, the texts of the three option lists, the capture size a frame gives and
// the video rate control of each quality.

#include <QString>
#include <QStringList>

#include <string>

#include "engine/encoder_params.h"

// The recording choices, copied into the recording thread.
struct SettingData {
  int quality = 0;         // a Quality
  int sound_type = 0;      // a SoundType
  std::string file_type;   // "flv" or "mp4"; empty when the type list shows neither
  std::wstring save_dir;   // the output folder shown in the path field
};

enum Quality { QUALITY_RECOMMENDED = 100, QUALITY_HIGH = 101, QUALITY_NORMAL = 102, QUALITY_LOW = 103 };

enum CaptureState {
  CAPTURE_AREA_CHOSEN = 100,
  CAPTURE_RECORDING = 101,
  CAPTURE_PAUSED = 102,
  CAPTURE_IDLE = 103,
  CAPTURE_ERROR_SHOWN = 104,
};

enum CaptureError {
  ERROR_DISPLAY_CONTEXT = 2001001,
  ERROR_MEMORY_CONTEXT = 2001002,
  ERROR_ENCODER_OUTPUT = 2001003,
  ERROR_ENCODER_START = 2001004,
  ERROR_SOUND_MODE = 2001005,
  ERROR_FILE_MISSING = 2001006,
  ERROR_SAVE_PATH = 2001007,
  ERROR_DISK_FULL = 2001008,
  ERROR_AREA_TOO_SMALL = 2001009,
};

// The message of an error code; empty for a code outside the table.
QString capture_error_message(int code);

// What keeps a folder from taking a recording: it is not there (or is no folder), or it takes
// no new file (a read-only file system, an immutable folder, no permission).
enum class FolderFault { none, missing, takes_no_file };
FolderFault output_folder_fault(const std::string& folder);
// The red bar's line for a fault; both are reported as ERROR_SAVE_PATH.
QString folder_fault_message(FolderFault fault);

// Item texts of the sound, quality and file-type lists, in order: the settings store their
// indexes and the start reads their texts.
const QStringList& sound_list_items();
const QStringList& quality_list_items();
const QStringList& file_type_list_items();

int sound_type_for_text(const QString& text);
int quality_for_text(const QString& text);
std::string file_type_for_text(const QString& text);

// The capture frame's border on each side, and the smallest frame a recording accepts.
constexpr int kFrameBorder = 4;
constexpr int kMinFrameWidth = 128;
constexpr int kMinFrameHeight = 96;

bool frame_large_enough(int frame_width, int frame_height);
// The frame less its border on both sides, each side made even.
int capture_extent(int frame_extent);

// Bit rate for the recommended quality, by the size of the frame around the capture (the video's
// size plus the border); constant quality for the others.
void apply_rate_control(int quality, VideoParams& video);

// The error a failed CEncoder::init stands for: its -2 (no such file or folder) means the output
// file could not be created.
int encoder_init_error(int init_result);
// The error a write failure of the recording stands for.
int write_error_code(int write_error);
