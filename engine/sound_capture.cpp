#include "engine/sound_capture.h"

#include <cstdlib>

#include "framework/common/debug_trace.h"
#include "framework/system/system_helpers.h"

CSoundCapture::~CSoundCapture() { release(); }

int CSoundCapture::open(unsigned channels, unsigned bits, unsigned sample_rate, int unit_bytes,
                        const std::string& device) {
  CBaseSound::open(channels, bits, sample_rate, unit_bytes, device);
  kind_ = qx::platform::SoundSource::DefaultSource;
  unit_bytes_ = unit_bytes > 0 ? unit_bytes : kDefaultUnitBytes;
  buffer_bytes_ = kUnitsPerBuffer * unit_bytes_;
  pending_.clear();
  // A named device is not chosen here: the default input is what the recorder records.
  (void)device;
  if (!open_stream(qx::platform::SampleFormat{static_cast<int>(channels), static_cast<int>(sample_rate),
                                              static_cast<int>(bits)})) {
    debug_trace("PALVO::Encoder::DirectSoundCaptureCreate8 failed and hr is %d\n", -1);
    debug_trace("PALVO::Encoder::CSoundCapture::open: %s\n", capture_.error().c_str());
    return -1;
  }
  channels_ = channels;
  sample_rate_ = sample_rate;
  bits_ = bits;
  opened_ = true;
  start_reader();
  debug_trace("PALVO::Encoder::Create mic sound  success \n");
  return 0;
}

int CSoundCapture::start() {
  // A source kept for a sound server that has not answered yet starts all the same.
  if (!opened_ && !lost()) return -1;
  if (!set_delivering(true)) {
    set_callback(nullptr, nullptr);
    return -1;
  }
  if (!reader_running()) start_reader();
  return 0;
}

int CSoundCapture::stop() {
  if (!opened_ && !lost()) return -1;
  return set_delivering(false) ? 0 : -1;
}

void CSoundCapture::release() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_reading_ = true;
  }
  join_reader();
  {
    std::lock_guard<std::mutex> guard(stream_lock_);
    capture_.close();
  }
  opened_ = false;
  pending_.clear();
  CBaseSound::release();
}

void CSoundCapture::read_data() {
  qx::utils::set_thread_name(0, "sount_capture_read_data");
  debug_trace("PALVO::Encoder::CSoundCapture::read_data start\n");
  run_reader();
  debug_trace("PALVO::Encoder::CSoundCapture::read_data end\n");
}

void CSoundCapture::hand_over(const qx::platform::CapturedChunk& chunk) {
  const qx::platform::SampleFormat format{static_cast<int>(channels_), static_cast<int>(sample_rate_),
                                          static_cast<int>(bits_)};
  // What is read is stamped with its own capture time, never counted on from earlier stamps: after
  // a break (a pause, a source waking up, a stream opened again) counting on put the sound where
  // it did not belong. A short rest held from before a break is dropped rather than glued on.
  const int64_t pending_end = qx::platform::time_after(pending_time_, pending_.size(), format);
  if (!pending_.empty() && std::llabs(chunk.time_ns - pending_end) > kBreakNs) pending_.clear();
  const int64_t held_ns = qx::platform::time_after(0, pending_.size(), format);
  pending_time_ = chunk.time_ns - held_ns;
  pending_.insert(pending_.end(), chunk.bytes.begin(), chunk.bytes.end());
  const size_t unit = static_cast<size_t>(unit_bytes_);
  const size_t whole = pending_.size() - pending_.size() % unit;
  if (whole == 0) return;
  deliver(pending_.data(), static_cast<int>(whole), pending_time_);
  pending_time_ = qx::platform::time_after(pending_time_, whole, format);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}
