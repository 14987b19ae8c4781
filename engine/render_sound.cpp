#include "engine/render_sound.h"

#include <vector>

#include "framework/common/debug_trace.h"

CRenderSound::~CRenderSound() { release(); }

int CRenderSound::open_default() {
  CBaseSound::open_default();
  if (!capture_.open(qx::platform::SoundSource::SinkMonitor, qx::platform::SampleFormat{})) {
    debug_trace("PALVO::Encoder::CRenderSound::open_default failed: %s\n", capture_.error().c_str());
    return -1;
  }
  debug_trace("PALVO::Encoder::mmDevice success \n");
  debug_trace("PALVO::Encoder::mmClient success \n");
  const qx::platform::SampleFormat& f = capture_.format();
  const int block_align = f.channels * f.bits / 8;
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
  capture_.flush();
  capture_.set_corked(false);
  failed_ = false;
  start_reader();
  return 0;
}

int CRenderSound::stop() {
  join_reader();
  capture_.set_corked(true);
  return 0;
}

void CRenderSound::release() {
  join_reader();
  capture_.close();
  CBaseSound::release();
}

void CRenderSound::read_data() {
  debug_trace("PALVO::Encoder::CRenderSound::read_data start\n");
  const size_t frame_bytes = static_cast<size_t>(channels_) * bits_ / 8;
  std::vector<uint8_t> chunk;
  while (!stop_reading_) {
    const int n = next_chunk(capture_, chunk, 65536);
    if (n < 0) {
      debug_trace("PALVO::Encoder::CRenderSound::read_data lost the device: %s\n", capture_.error().c_str());
      break;
    }
    if (n == 0 || frame_bytes == 0) continue;
    // The length is counted in 4-byte frames of the mixer's format (stereo, 16 bits), whatever the
    // device's frame size: the mixer takes length / 4 as the frame count.
    const int frames = n / static_cast<int>(frame_bytes);
    deliver(chunk.data(), frames * 4);
  }
  debug_trace("PALVO::Encoder::CRenderSound::read_data end\n");
}
