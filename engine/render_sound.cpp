#include "engine/render_sound.h"

#include "framework/common/debug_trace.h"

CRenderSound::~CRenderSound() { release(); }

int CRenderSound::open_default() {
  CBaseSound::open_default();
  kind_ = qx::platform::SoundSource::SinkMonitor;
  if (!open_stream(qx::platform::SampleFormat{})) {
    debug_trace("PALVO::Encoder::CRenderSound::open_default failed: %s\n", capture_.error().c_str());
    return -1;
  }
  debug_trace("PALVO::Encoder::mmDevice success \n");
  debug_trace("PALVO::Encoder::mmClient success \n");
  const qx::platform::SampleFormat& f = capture_.format();
  const int block_align = f.frame_bytes();
  debug_trace("PALVO::Encoder::WAVEFORMATEX  nChannels%d  nSamplesPerSec %d wBitsPerSample %d nBlockAlign %d "
              "nAvgBytesPerSec %d\n",
              f.channels, f.sample_rate, f.bits, block_align, f.sample_rate * block_align);
  channels_ = static_cast<unsigned>(f.channels);
  sample_rate_ = static_cast<unsigned>(f.sample_rate);
  bits_ = static_cast<unsigned>(f.bits);
  debug_trace("PALVO::Encoder::mmClient Initialize success \n");
  return 0;
}

int CRenderSound::start() {
  set_delivering(true);
  start_reader();
  return 0;
}

int CRenderSound::stop() {
  join_reader();
  set_delivering(false);
  return 0;
}

void CRenderSound::release() {
  join_reader();
  {
    std::lock_guard<std::mutex> guard(stream_lock_);
    capture_.close();
  }
  CBaseSound::release();
}

void CRenderSound::read_data() {
  debug_trace("PALVO::Encoder::CRenderSound::read_data start\n");
  run_reader();
  debug_trace("PALVO::Encoder::CRenderSound::read_data end\n");
}

void CRenderSound::hand_over(const qx::platform::CapturedChunk& chunk) {
  const size_t frame_bytes = static_cast<size_t>(channels_) * bits_ / 8;
  if (frame_bytes == 0) return;
  // The length is counted in 4-byte frames of the mixer's format (stereo, 16 bits), whatever the
  // device's frame size: the mixer takes length / 4 as the frame count.
  const int frames = static_cast<int>(chunk.bytes.size() / frame_bytes);
  if (frames > 0) deliver(chunk.bytes.data(), frames * 4, chunk.time_ns);
}
