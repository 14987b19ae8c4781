#include "engine/sound_capture.h"

#include "framework/common/debug_trace.h"
#include "framework/utils/system_helpers.h"

CSoundCapture::~CSoundCapture() { release(); }

int CSoundCapture::open(unsigned channels, unsigned bits, unsigned sample_rate, int unit_bytes,
                        const std::string& device) {
  CBaseSound::open(channels, bits, sample_rate, unit_bytes, device);
  unit_bytes_ = unit_bytes > 0 ? unit_bytes : kDefaultUnitBytes;
  buffer_bytes_ = kUnitsPerBuffer * unit_bytes_;
  pending_.clear();
  qx::platform::SampleFormat wanted{static_cast<int>(channels), static_cast<int>(sample_rate), static_cast<int>(bits)};
  // A named device is not chosen here: the default input is what the recorder records.
  (void)device;
  if (!capture_.open(qx::platform::SoundSource::DefaultSource, wanted)) {
    debug_trace("PALVO::Encoder::DirectSoundCaptureCreate8 failed and hr is %d\n", -1);
    debug_trace("PALVO::Encoder::CSoundCapture::open: %s\n", capture_.error().c_str());
    return -1;
  }
  channels_ = channels;
  sample_rate_ = sample_rate;
  bits_ = bits;
  opened_ = true;
  failed_ = false;
  start_reader();
  debug_trace("PALVO::Encoder::Create mic sound  success \n");
  return 0;
}

int CSoundCapture::start() {
  if (!opened_) return -1;
  capture_.flush();
  if (!capture_.set_corked(false)) {
    set_callback(nullptr, nullptr);
    return -1;
  }
  return 0;
}

int CSoundCapture::stop() {
  if (!opened_) return -1;
  return capture_.set_corked(true) ? 0 : -1;
}

void CSoundCapture::release() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_reading_ = true;
  }
  join_reader();
  capture_.close();
  opened_ = false;
  pending_.clear();
  CBaseSound::release();
}

void CSoundCapture::read_data() {
  qx::utils::set_thread_name(0, "sount_capture_read_data");
  debug_trace("PALVO::Encoder::CSoundCapture::read_data start\n");
  std::vector<uint8_t> chunk;
  while (!stop_reading_) {
    // Everything waiting is taken at once, so a reader that runs late never falls behind.
    const int n = next_chunk(capture_, chunk, qx::platform::PulseCapture::kQueueLimit);
    if (n < 0) {
      debug_trace("PALVO::Encoder::CSoundCapture::read_data lost the device: %s\n", capture_.error().c_str());
      break;
    }
    pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + n);
    read_chunk();
  }
  debug_trace("PALVO::Encoder::CSoundCapture::read_data end\n");
}

void CSoundCapture::read_chunk() {
  const size_t unit = static_cast<size_t>(unit_bytes_);
  const size_t whole = pending_.size() - pending_.size() % unit;
  if (whole == 0) return;
  deliver(pending_.data(), static_cast<int>(whole));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}
