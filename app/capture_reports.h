#pragma once
// The recorder's usage reports: the boot origin, shown errors, and the begin and end of each
// recording. Reports that need the server's clock are filled on threads of their own, so that
// neither the GUI thread, nor a recording thread it joins, nor another report waits for the
// network.

#include <cstdint>
#include <string>

#include "app/recording_choices.h"

// What a recording's two reports carry.
struct RecordingReport {
  SettingData setting;
  int64_t start_time = 0;  // local seconds since 1970 when the recording thread began
  std::string begin_sc;    // the begin hotkey's text when the hotkey began the recording
  std::string end_sc;      // the end hotkey's text when the hotkey ended it
  // filled for the end report
  int capture_width = 0;
  int capture_height = 0;
  int64_t elapsed_seconds = 0;
  uint64_t file_size = 0;
  int64_t duration_us = 0;
  int frame_count = 0;
};

void report_boot_origin(const std::string& origin);
// Code 0 sends nothing.
void report_capture_error(int code);
void report_recording_begin(const RecordingReport& report);
void report_recording_end(const RecordingReport& report);
// The main window's start (log type 0) and exit (log type 1) client reports.
void report_client_start();
void report_client_exit();
