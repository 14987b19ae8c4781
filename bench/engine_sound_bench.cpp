// The engine's sound beside its picture, on the sound server of the test services:
//  - BM_EngineMixedSound: a recording of PALVO_BENCH_SECONDS (default 60) at 1280x720 with the
//    computer's sound and the microphone mixed: the engine's CPU seconds (the producer's painting
//    and conversion left out) and the file's audio and video durations. With PALVO_BENCH_RAW set,
//    the first 250 pushed frames are also written there as raw YUV for the ffmpeg command.
//  - BM_EngineAvOffsetAcrossPauses: a recording of the computer's sound in which a white picture
//    and a 3000 Hz beep start together, once before any pause and once after each of 5 pauses.
//    Offset = how much later the beep starts in the file than the white picture, less how much
//    later the beep was really played than the white picture was asked for.
//  - BM_EngineMemoryWhenTheMicrophoneGoes: 30 s of both sources mixed, on a sound server of the
//    benchmark's own (the test services' server keeps its microphone); with argument 1 the
//    microphone is taken from it after 5 s (argument 0: it stays, the baseline).
//    The process's resident memory is read every second: at 5 s, at the end, and its slope over
//    the last 20 s (as flat as the baseline means nothing piles up behind the input that stopped).
//  - BM_EngineToneAfterResume: PALVO_BENCH_RUNS (default 10) FLV recordings on a sound server of
//    the benchmark's own, each 4 s, a pause of 3 s, 4 s more: the microphone alone (argument 0)
//    or mixed with the computer's sound (1), with the server's permanent listeners (keepers, 1)
//    or with sources that idle between listeners (0). Per run, the longest absence of each tone
//    in 0.1 s windows, from the start up to the pause and from the pause on; worst and median
//    over the runs, and how many runs lacked a tone for more than 0.1 s.

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/beep_player.h"
#include "bench/desktop_recording.h"
#include "bench/recorded_media.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/test_env.h"
#include "tests/support/tone.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRawFrames = 250;
constexpr int kPauses = 5;
constexpr int kWhiteFrames = 5;
constexpr double kWhiteLuma = 200;  // the desktop's mean stays far below, a white picture far above
constexpr double kBeepHz = 3000;    // far from the 440 Hz that always plays
constexpr double kBeepSeconds = 0.05;
constexpr double kBeepAmplitude = 0.4;

std::string temp_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

double seconds_since(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void sleep_seconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Times where the picture turns white.
std::vector<double> white_onsets(const RecordedMedia& media) {
  std::vector<double> onsets;
  for (size_t i = 0; i < media.frame_luma.size(); ++i)
    if (media.frame_luma[i] > kWhiteLuma && (i == 0 || media.frame_luma[i - 1] <= kWhiteLuma))
      onsets.push_back(media.frame_times[i]);
  return onsets;
}

// Times where a beep starts: the beep's share of short sliding windows rises through half its
// peak after a stretch without it. A window that is half beep sits at about half the peak, so
// the window's middle is the beep's first sample.
std::vector<double> beep_onsets(const RecordedMedia& media) {
  constexpr size_t kWindow = 256;
  constexpr size_t kHop = 16;
  std::vector<double> shares;
  std::vector<int16_t> window(kWindow);
  for (size_t first = 0; first + kWindow <= media.sound.size(); first += kHop) {
    std::copy_n(media.sound.begin() + static_cast<std::ptrdiff_t>(first), kWindow, window.begin());
    shares.push_back(palvo::test::tone_share(window, 1, media.sample_rate, kBeepHz));
  }
  const double threshold = palvo::test::maximum(shares) / 2;
  std::vector<double> onsets;
  double last_above = -1e9;
  for (size_t i = 0; i < shares.size(); ++i) {
    if (threshold <= 0 || shares[i] < threshold) continue;
    const double t = media.sound_start + (static_cast<double>(i * kHop) + kWindow / 2.0) / media.sample_rate;
    if (t - last_above > 0.3) onsets.push_back(t);
    last_above = t;
  }
  return onsets;
}

void BM_EngineMixedSound(benchmark::State& state) {
  const char* seconds_text = std::getenv("PALVO_BENCH_SECONDS");
  const double seconds = seconds_text != nullptr ? std::atof(seconds_text) : 60.0;
  const char* raw_path = std::getenv("PALVO_BENCH_RAW");
  const std::string out = temp_path("engine_sound_bench.mp4");
  for (auto _ : state) {
    std::ofstream raw;
    if (raw_path != nullptr) raw.open(raw_path, std::ios::binary | std::ios::trunc);
    DesktopRecording recording;
    recording.audio = stereo_sound(SOUND_BOTH);
    int written = 0;
    const double cpu_start = process_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    recording.run(out, kWidth, kHeight, 0, seconds, [&](const AVFrame* frame) {
      if (raw.is_open() && written++ < kRawFrames) write_yuv420p(raw, frame);
    });
    state.counters["engine_cpu_s"] = process_cpu_seconds() - cpu_start - recording.producer_cpu_s;
    state.counters["wall_s"] = seconds_since(wall_start, std::chrono::steady_clock::now());
    RecordedMedia media;
    if (!read_recorded_media(out, false, media) || media.audio_s <= 0) {
      state.SkipWithError("the recording has no sound: is the test sound server running?");
      break;
    }
    state.counters["video_s"] = media.video_s;
    state.counters["audio_s"] = media.audio_s;
    state.counters["av_diff_ms"] = (media.audio_s - media.video_s) * 1000;
    state.counters["pushed"] = recording.pushed;
    state.counters["encoded"] = qx::common::Singleton<CEncoder>::instance()->frame_count;
    state.counters["bytes"] = file_bytes(out);
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_EngineMixedSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_EngineAvOffsetAcrossPauses(benchmark::State& state) {
  const std::string out = temp_path("engine_av_offset.mp4");
  for (auto _ : state) {
    BeepPlayer player;
    if (!player.open()) {
      state.SkipWithError(("no sound server to play into: " + player.error).c_str());
      break;
    }
    DesktopRecording recording;
    recording.audio = stereo_sound(SOUND_COMPUTER);
    std::atomic<int> white_left{0};
    std::vector<std::chrono::steady_clock::time_point> white_asked;  // producer thread only
    recording.repaint = [&](cv::Mat& image, int) {
      const int left = white_left.load();
      if (left <= 0) return;
      image.setTo(cv::Scalar::all(255));
      if (left == kWhiteFrames) {
        white_asked.push_back(recording.request_time);
        player.beep(kBeepHz, kBeepSeconds, kBeepAmplitude);
      }
      white_left = left - 1;
    };
    // One white picture and beep before any pause, then one after each resume.
    recording.run(out, kWidth, kHeight, 0, 0, {}, [&] {
      for (int cycle = 0; cycle <= kPauses; ++cycle) {
        if (cycle > 0) {
          recording.pause();
          sleep_seconds(1.0);
          recording.resume();
        }
        sleep_seconds(1.0);
        white_left = kWhiteFrames;
        sleep_seconds(1.5);
      }
    });
    player.close();

    RecordedMedia media;
    if (!read_recorded_media(out, true, media) || media.sound.empty()) {
      state.SkipWithError("the recording has no sound: is the test sound server running?");
      break;
    }
    const std::vector<double> whites = white_onsets(media);
    const std::vector<double> beeps = beep_onsets(media);
    const std::vector<std::chrono::steady_clock::time_point> played = player.starts();
    state.counters["white_onsets"] = static_cast<double>(whites.size());
    state.counters["beep_onsets"] = static_cast<double>(beeps.size());
    // The k-th white picture in the file is the k-th one painted.
    const size_t cycles = std::min({whites.size(), white_asked.size(), played.size()});
    double lead_sum = 0, after_pause_sum = 0, worst = 0;
    int after_pause = 0;
    for (size_t k = 0; k < cycles; ++k) {
      const double lead = seconds_since(white_asked[k], played[k]);
      lead_sum += lead;
      auto nearest = std::min_element(beeps.begin(), beeps.end(), [&](double a, double b) {
        return std::abs(a - whites[k]) < std::abs(b - whites[k]);
      });
      if (nearest == beeps.end() || std::abs(*nearest - whites[k]) > 0.5) continue;
      const double offset_ms = (*nearest - whites[k] - lead) * 1000;
      state.counters["offset_ms_" + std::to_string(k)] = offset_ms;
      if (k == 0) continue;  // the reference before any pause
      after_pause_sum += offset_ms;
      ++after_pause;
      worst = std::max(worst, std::abs(offset_ms));
    }
    state.counters["beep_lead_ms"] = cycles > 0 ? lead_sum / static_cast<double>(cycles) * 1000 : 0;
    state.counters["cycles_measured"] = after_pause;
    state.counters["offset_mean_ms"] = after_pause > 0 ? after_pause_sum / after_pause : 0;
    state.counters["offset_worst_ms"] = worst;
    state.counters["av_diff_ms"] = (media.audio_s - media.video_s) * 1000;
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_EngineAvOffsetAcrossPauses)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Bytes the allocator has handed out and not taken back, in KiB: unlike resident memory this
// does not move with what the allocator keeps in reserve.
double heap_in_use_kib() { return static_cast<double>(mallinfo2().uordblks) / 1024; }

// Resident memory of this process in KiB, from /proc/self/status.
double resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

// Least-squares slope of one-a-second samples from index `first` on, per second.
double slope_after(const std::vector<double>& samples, size_t first) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = first; i < samples.size(); ++i) {
    const double x = static_cast<double>(i);
    n += 1;
    sx += x;
    sy += samples[i];
    sxx += x * x;
    sxy += x * samples[i];
  }
  return n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
}

void BM_EngineMemoryWhenTheMicrophoneGoes(benchmark::State& state) {
  constexpr int kSeconds = 30;
  constexpr int kLossAt = 5;
  const std::string out = temp_path("engine_sound_loss.mp4");
  const bool loss = state.range(0) != 0;
  const palvo::test::SavedSoundServerChoice saved_server;
  for (auto _ : state) {
    palvo::test::TempDir server_dir;
    palvo::test::PrivateSoundServer server(server_dir.path());
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    if (!server.start(true)) {
      state.SkipWithError("the benchmark's own sound server did not start");
      break;
    }
    DesktopRecording recording;
    recording.audio = stereo_sound(SOUND_BOTH);
    std::vector<double> resident, heap;  // KiB, one a second
    recording.run(out, kWidth, kHeight, 0, 0, {}, [&] {
      for (int second = 0; second < kSeconds; ++second) {
        if (loss && second == kLossAt) server.remove_microphone();
        resident.push_back(resident_kib());
        heap.push_back(heap_in_use_kib());
        sleep_seconds(1.0);
      }
    });

    state.counters["rss_at_loss_mib"] = resident.size() > kLossAt ? resident[kLossAt] / 1024 : 0;
    state.counters["rss_at_end_mib"] = resident.empty() ? 0 : resident.back() / 1024;
    state.counters["rss_slope_kib_per_s"] = slope_after(resident, kLossAt + 5);
    state.counters["heap_slope_kib_per_s"] = slope_after(heap, kLossAt + 5);
    RecordedMedia media;
    if (read_recorded_media(out, false, media)) {
      state.counters["video_s"] = media.video_s;
      state.counters["audio_s"] = media.audio_s;
    }
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_EngineMemoryWhenTheMicrophoneGoes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Longest absence (seconds) of a tone in [from, to) seconds of a recorded first channel.
double absence_in(const RecordedMedia& media, double frequency, double from, double to) {
  const auto index = [&](double t) {
    const double at = std::max(0.0, (t - media.sound_start) * media.sample_rate);
    return std::min(media.sound.size(), static_cast<size_t>(at));
  };
  const std::vector<int16_t> part(media.sound.begin() + static_cast<std::ptrdiff_t>(index(from)),
                                  media.sound.begin() + static_cast<std::ptrdiff_t>(std::max(index(from), index(to))));
  return palvo::test::longest_absence(part, 1, media.sample_rate, frequency, 0.2, media.sample_rate / 10);
}

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_EngineToneAfterResume(benchmark::State& state) {
  const bool mixed = state.range(0) != 0;
  const bool keep_awake = state.range(1) != 0;
  const char* runs_text = std::getenv("PALVO_BENCH_RUNS");
  const int runs = runs_text != nullptr ? std::max(1, std::atoi(runs_text)) : 10;
  const std::string out = temp_path("engine_tone_after_resume.flv");
  const palvo::test::SavedSoundServerChoice saved_server;
  for (auto _ : state) {
    palvo::test::TempDir server_dir;
    palvo::test::PrivateSoundServer server(server_dir.path());
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    if (!server.start(true, keep_awake)) {
      state.SkipWithError("the benchmark's own sound server did not start");
      break;
    }
    std::vector<double> tones = {1000};
    if (mixed) tones.push_back(440);
    std::map<double, std::vector<double>> at_start, after_pause;
    for (int run = 0; run < runs; ++run) {
      DesktopRecording recording;
      recording.audio = stereo_sound(mixed ? SOUND_BOTH : SOUND_MICROPHONE);
      double pause_at = 0;
      recording.run(out, 640, 360, 0, 0, {}, [&] {
        const auto started = std::chrono::steady_clock::now();
        sleep_seconds(4.0);
        pause_at = seconds_since(started, std::chrono::steady_clock::now());
        recording.pause();
        sleep_seconds(3.0);
        recording.resume();
        sleep_seconds(4.0);
      });
      RecordedMedia media;
      if (!read_recorded_media(out, true, media) || media.sound.empty()) {
        state.SkipWithError("the recording has no sound");
        break;
      }
      const double end = media.sound_start + static_cast<double>(media.sound.size()) / media.sample_rate;
      std::fprintf(stderr, "run %d:", run);
      for (double tone : tones) {
        at_start[tone].push_back(absence_in(media, tone, 0, pause_at - 0.3));
        after_pause[tone].push_back(absence_in(media, tone, pause_at - 0.3, end - 0.2));
        std::fprintf(stderr, " %.0f Hz missing %.1f s at the start, %.1f s after the resume;", tone,
                     at_start[tone].back(), after_pause[tone].back());
      }
      std::fprintf(stderr, "\n");
    }
    for (double tone : tones) {
      const std::string name = std::to_string(static_cast<int>(tone));
      const std::vector<double>& resumed = after_pause[tone];
      state.counters["resume_worst_" + name + "_s"] = resumed.empty() ? 0 : *std::max_element(resumed.begin(), resumed.end());
      state.counters["resume_median_" + name + "_s"] = median_of(resumed);
      state.counters["resume_runs_over_0.1s_" + name] =
          static_cast<double>(std::count_if(resumed.begin(), resumed.end(), [](double g) { return g > 0.1 + 1e-9; }));
      const std::vector<double>& begun = at_start[tone];
      state.counters["start_worst_" + name + "_s"] = begun.empty() ? 0 : *std::max_element(begun.begin(), begun.end());
    }
    state.counters["runs"] = static_cast<double>(after_pause[1000].size());
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_EngineToneAfterResume)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"mixed", "keepers"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
