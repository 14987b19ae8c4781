#pragma once
// Reads back the sound of a recorded file: decoded samples and the stamps of a stream's packets.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// `log_level` "quiet" keeps ffprobe silent about a file it cannot read (yet).
inline StreamTimes stream_times(const std::string& path, const std::string& stream,
                                const std::string& log_level = "error") {
  ProgramResult r = run_program({"ffprobe", "-v", log_level, "-select_streams", stream, "-show_entries",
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

// The longest step between two packets of a stream: a track without holes steps by one frame.
inline double longest_step(const StreamTimes& times) {
  double longest = 0;
  for (size_t i = 1; i < times.stamps.size(); ++i) longest = std::max(longest, times.stamps[i] - times.stamps[i - 1]);
  return longest;
}

// A recording with sound of the given type and the synthetic picture producer.
class SoundRecordingTest : public EngineTest {
 protected:
  void begin(const std::string& path, int sound_type) {
    AudioParams audio = stereo_audio();
    audio.sound_type = sound_type;
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(small_video(), audio), 0);
    engine().start();
    producer_ = std::make_unique<Producer>(160, 120);
    producer_->start();
  }
  void end() {
    producer_->finish();
    engine().stop();
  }
  std::unique_ptr<Producer> producer_;
};

}  // namespace palvo::test
