#pragma once
// Reading a recorded file to its very end with ffprobe and ffmpeg: where each stream's packets
// end, the duration the file claims, and whether every picture decodes.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace palvo::test {

struct FileEnd {
  double claimed = 0;    // the duration the file states (ffprobe's format duration)
  double video_start = 0;  // the earliest video packet's presentation time
  double video_end = 0;    // the latest video packet's presentation time plus its length
  double audio_start = 0;
  double audio_end = 0;
  int video_packets = 0;
  int audio_packets = 0;
  int decoded_pictures = 0;
  std::string errors;  // what ffmpeg reported while decoding the whole file
};

inline FileEnd read_to_end(const std::string& path) {
  FileEnd end;
  end.claimed = std::atof(
      run_program({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).out.c_str());
  const ProgramResult packets = run_program(
      {"ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pts_time,duration_time", "-of", "csv=p=0", path});
  for (const std::string& line : split_lines(packets.out)) {
    const size_t first = line.find(',');
    if (first == std::string::npos) continue;
    const std::string kind = line.substr(0, first);
    const double pts = std::atof(line.c_str() + first + 1);
    const size_t second = line.find(',', first + 1);
    const double length = second == std::string::npos ? 0 : std::atof(line.c_str() + second + 1);
    if (kind == "video") {
      end.video_start = end.video_packets++ == 0 ? pts : std::min(end.video_start, pts);
      end.video_end = std::max(end.video_end, pts + length);
    } else if (kind == "audio") {
      end.audio_start = end.audio_packets++ == 0 ? pts : std::min(end.audio_start, pts);
      end.audio_end = std::max(end.audio_end, pts + length);
    }
  }
  end.decoded_pictures = std::atoi(run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                                "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path})
                                       .out.c_str());
  end.errors = run_program({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, true).out;
  return end;
}

// The file decodes without a complaint, every picture packet gives a picture, and the duration
// it states is where its content ends.
inline ::testing::AssertionResult plays_to_its_end(const FileEnd& end) {
  const double content = std::max(end.video_end, end.audio_end);
  if (end.video_packets == 0) return ::testing::AssertionFailure() << "no picture in the file";
  if (!end.errors.empty()) return ::testing::AssertionFailure() << "decoding reported: " << end.errors;
  if (end.decoded_pictures != end.video_packets)
    return ::testing::AssertionFailure() << end.decoded_pictures << " pictures decoded of " << end.video_packets;
  if (std::abs(end.claimed - content) > 0.1)
    return ::testing::AssertionFailure() << "the file says " << end.claimed << " s, its content ends at " << content;
  return ::testing::AssertionSuccess();
}

}  // namespace palvo::test
