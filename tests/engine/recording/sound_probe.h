#pragma once
// Reads back the sound of a recorded file: decoded samples and the stamps of a stream's packets.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace palvo::test {

// Samples of the first audio stream, decoded to 16-bit stereo at 44.1 kHz.
inline std::vector<int16_t> decode_audio(const std::string& path) {
  ProgramResult r = run_program({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "2",
                                 "-ar", "44100", "-"});
  std::vector<int16_t> samples(r.out.size() / 2);
  std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

// Packet stamps (seconds) and the end of the last packet of one stream ("v:0" or "a:0").
struct StreamTimes {
  std::vector<double> stamps;
  double end = 0;
};

inline StreamTimes stream_times(const std::string& path, const std::string& stream) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                 "packet=pts_time,duration_time", "-of", "csv=p=0", path});
  StreamTimes times;
  for (const std::string& line : split_lines(r.out)) {
    const double pts = std::atof(line.c_str());
    const size_t comma = line.find(',');
    const double duration = comma == std::string::npos ? 0 : std::atof(line.c_str() + comma + 1);
    times.stamps.push_back(pts);
    times.end = std::max(times.end, pts + duration);
  }
  return times;
}

}  // namespace palvo::test
