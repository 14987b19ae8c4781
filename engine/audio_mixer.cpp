#include "engine/audio_mixer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/render_sound.h"
#include "engine/silence_player.h"
#include "engine/sound_capture.h"
#include "framework/common/debug_trace.h"
#include "framework/utils/system_helpers.h"

namespace {

// A graph input that lags this many seconds behind the other has stalled (its source stopped
// delivering); it is ended so the mix goes on with the other source alone.
constexpr int kStalledSeconds = 2;

AVSampleFormat sample_format_for_bits(unsigned bits) {
  switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

int64_t default_layout(int channels) {
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  const int64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int64_t>(layout.u.mask) : 0;
  av_channel_layout_uninit(&layout);
  return mask;
}

std::unique_ptr<CBaseSound> make_real_source(CAudioMixer::SourceKind kind) {
  if (kind == CAudioMixer::SourceKind::Loopback) return std::make_unique<CRenderSound>();
  return std::make_unique<CSoundCapture>();
}

}  // namespace

CAudioMixer::CAudioMixer() : factory_(&make_real_source) {}

CAudioMixer::~CAudioMixer() {
  close();
  swr_free(&resampler_);
}

void CAudioMixer::set_source_factory(SourceFactory factory) {
  factory_ = factory ? std::move(factory) : SourceFactory(&make_real_source);
}

AVFrame* CAudioMixer::alloc_source_frame() const {
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) return nullptr;
  frame->nb_samples = kFrameSamples;
  frame->format = target_.sample_fmt;
  frame->sample_rate = target_.sample_rate;
  av_channel_layout_default(&frame->ch_layout, target_.channels);
  if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
  return frame;
}

int CAudioMixer::init(int sound_type, const std::string& device, const AudioParams& target) {
  close();
  target_ = target;
  input_count_ = 0;
  frame_bytes_ = av_samples_get_buffer_size(nullptr, target.channels, kFrameSamples,
                                            static_cast<AVSampleFormat>(target.sample_fmt), 0);
  const bool xp = !qx::utils::is_vista_or_later();
  int result = -1;

  // Which sources, and of which kind, by sound type and system version.
  bool want_desk = false, want_mic = false;
  if (sound_type == SOUND_COMPUTER) {
    debug_trace("PALVO::Encoder::desk_sound_ is selected \n");
    if (xp) debug_trace("PALVO::Encoder::current win is xp ***********************\n");
    want_desk = true;
  } else if (sound_type == SOUND_MICROPHONE) {
    debug_trace("PALVO::Encoder::sound_capture_ is selected \n");
    want_mic = true;
  } else if (sound_type == SOUND_BOTH) {
    want_desk = true;
    want_mic = !xp;
  }

  if (want_desk) {
    desk_.sound = factory_(xp ? SourceKind::Capture : SourceKind::Loopback);
    if (xp) debug_trace("PALVO::Encoder::current win is xp ***********************\n");
    result = xp ? desk_.sound->open(2, 16, 44100, 1024, device) : desk_.sound->open_default();
    if (result != 0) {
      debug_trace("PALVO::Encoder::desksound create is failed maybe you record device is not open \n");
      desk_.sound.reset();
    } else {
      desk_.input = input_count_++;
      desk_.buffer.assign(kSourceBufferBytes, 0);
      unsigned channels = 0, rate = 0, bits = 0;
      desk_.sound->get_format(channels, rate, bits);
      desk_format_ = AudioParams{};
      desk_format_.channels = static_cast<int>(channels);
      desk_format_.sample_rate = static_cast<int>(rate);
      desk_format_.bits_per_sample = static_cast<int>(bits);
      desk_format_.sample_fmt = sample_format_for_bits(bits);
      desk_format_.sound_type = SOUND_COMPUTER;
      desk_format_.channel_layout = default_layout(desk_format_.channels);
      swr_free(&resampler_);
      resample_buffer_.clear();
      if (desk_format_.sample_fmt == AV_SAMPLE_FMT_NONE) {
        debug_trace("PALVO::Encoder::desksound has %u-bit samples: no computer sound\n", bits);
      } else if (desk_format_.channels != target.channels || desk_format_.channel_layout != target.channel_layout ||
                 desk_format_.sample_fmt != target.sample_fmt || desk_format_.sample_rate != target.sample_rate) {
        AVChannelLayout in_layout{}, out_layout{};
        av_channel_layout_default(&in_layout, desk_format_.channels);
        av_channel_layout_default(&out_layout, target.channels);
        if (swr_alloc_set_opts2(&resampler_, &out_layout, static_cast<AVSampleFormat>(target.sample_fmt),
                                target.sample_rate, &in_layout, static_cast<AVSampleFormat>(desk_format_.sample_fmt),
                                desk_format_.sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
          debug_trace("PALVO::Encoder::desksound resampler failed: no computer sound\n");
          swr_free(&resampler_);
          desk_format_.sample_fmt = AV_SAMPLE_FMT_NONE;
        }
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_uninit(&out_layout);
      }
      desk_.sound->set_callback(&CAudioMixer::on_desk_data, this);
    }
  }

  if (want_mic) {
    mic_.sound = factory_(SourceKind::Capture);
    result = mic_.sound->open(2, 16, 44100, 1024, device);
    if (result != 0) {
      debug_trace("PALVO::Encoder::micsound create is failed maybe you record device is not open \n");
      mic_.sound.reset();
    } else {
      mic_.input = input_count_++;
      mic_.buffer.assign(kSourceBufferBytes, 0);
      mic_format_ = AudioParams{};
      mic_format_.sample_rate = 44100;
      mic_format_.channels = 2;
      mic_format_.sample_fmt = AV_SAMPLE_FMT_S16;
      mic_format_.bits_per_sample = 16;
      mic_format_.sound_type = SOUND_MICROPHONE;
      mic_format_.channel_layout = default_layout(2);
      mic_.sound->set_callback(&CAudioMixer::on_mic_data, this);
    }
  }

  if (sound_type != SOUND_BOTH) {
    if (result != 0) close();
    return result;
  }
  if (!desk_.sound && !mic_.sound) {
    debug_trace("PALVO::Encoder::audio_mixe::micsound or desksound is null \n");
    close();
    return -1;
  }
  desk_.frame = desk_.sound ? alloc_source_frame() : nullptr;
  mic_.frame = mic_.sound ? alloc_source_frame() : nullptr;
  AudioParams inputs[2] = {target, target};
  graph_ = std::make_unique<CAudioStreamFilter2>(AV_NOPTS_VALUE, INT64_MAX, inputs, input_count_);
  graph_->set_output_format("s16", "44100", "0x3");
  description_ = "amix=inputs=" + std::to_string(input_count_);
  result = graph_->configure(description_);
  if (result < 0) {
    close();
    return result;
  }
  // Every mixed frame holds exactly one encoder frame of samples.
  graph_->set_frame_size(kFrameSamples);
  return 0;
}

int CAudioMixer::start() {
  for (Source* s : {&desk_, &mic_}) {
    std::lock_guard<std::mutex> guard(s->lock);
    std::fill(s->buffer.begin(), s->buffer.end(), 0);
    s->held = 0;
    s->gap = 0;
    s->samples = 0;
    s->ended = false;
  }
  if (desk_.sound) desk_.sound->start();
  if (mic_.sound) mic_.sound->start();
  if (qx::utils::is_vista_or_later()) {
    stop_silence_player();
    start_silence_player();
  }
  return 0;
}

int CAudioMixer::stop() {
  if (mic_.sound) mic_.sound->stop();
  if (desk_.sound) desk_.sound->stop();
  stop_silence_player();
  return 0;
}

void CAudioMixer::close_source(Source& source) {
  if (source.sound) {
    source.sound->release();
    source.sound.reset();
  }
  std::lock_guard<std::mutex> guard(source.lock);
  source.buffer.clear();
  source.buffer.shrink_to_fit();
  source.held = source.gap = 0;
  source.input = -1;
  source.ended = false;
  av_frame_free(&source.frame);
}

int CAudioMixer::close() {
  // The sources' reader threads end in release, before their buffers go.
  close_source(desk_);
  close_source(mic_);
  graph_.reset();
  description_.clear();
  swr_free(&resampler_);
  resample_buffer_.clear();
  target_ = AudioParams{};
  input_count_ = 0;
  return 0;
}

bool CAudioMixer::on_desk_data(const void* data, int length, void* user) {
  return static_cast<CAudioMixer*>(user)->append_desk(data, length);
}

bool CAudioMixer::on_mic_data(const void* data, int length, void* user) {
  return static_cast<CAudioMixer*>(user)->append_mic(data, length);
}

bool CAudioMixer::append_mic(const void* data, int length) {
  if (data == nullptr || length <= 0) return true;
  return append(mic_, static_cast<const uint8_t*>(data), static_cast<size_t>(length), "mic");
}

bool CAudioMixer::append_desk(const void* data, int length) {
  if (data == nullptr || length <= 0) return true;
  if (desk_format_.sample_fmt == AV_SAMPLE_FMT_NONE) return true;
  if (resampler_ == nullptr)
    return append(desk_, static_cast<const uint8_t*>(data), static_cast<size_t>(length), "desk");
  // The loopback source counts its length in 4-byte frames whatever the device's frame size.
  const int in_frames = length / 4;
  const int room = swr_get_out_samples(resampler_, in_frames);
  if (room <= 0) return true;
  const int out_frame_bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(target_.sample_fmt)) * target_.channels;
  resample_buffer_.resize(static_cast<size_t>(room) * static_cast<size_t>(out_frame_bytes));
  uint8_t* out[1] = {resample_buffer_.data()};
  const uint8_t* in[1] = {static_cast<const uint8_t*>(data)};
  const int converted = swr_convert(resampler_, out, room, in, in_frames);
  if (converted < 1) return true;
  return append(desk_, resample_buffer_.data(), static_cast<size_t>(converted) * out_frame_bytes, "desk");
}

bool CAudioMixer::append(Source& source, const uint8_t* data, size_t length, const char* name) {
  std::lock_guard<std::mutex> guard(source.lock);
  const size_t capacity = source.buffer.size();
  // Silence owed for earlier dropped chunks goes in first, as far as it fits.
  if (source.gap > 0 && source.held < capacity) {
    const size_t fill = std::min(source.gap, capacity - source.held);
    std::memset(source.buffer.data() + source.held, 0, fill);
    source.held += fill;
    source.gap -= fill;
    source.gap_total += fill;
  }
  if (source.gap > 0 || capacity - source.held < length) {
    if (source.gap == 0)
      debug_trace("PALVO::Encoder::%s buffer full: %zu bytes replaced by silence\n", name, length);
    source.gap += length;
    return false;
  }
  std::memcpy(source.buffer.data() + source.held, data, length);
  source.held += length;
  return true;
}

uint64_t CAudioMixer::gap_bytes(int source_type) const {
  const Source& source = source_type == SOUND_MICROPHONE ? mic_ : desk_;
  std::lock_guard<std::mutex> guard(source.lock);
  return source.gap_total;
}

int CAudioMixer::take_source_bytes(std::vector<uint8_t>& out, int source_type) {
  out.clear();
  Source* source = source_type == SOUND_MICROPHONE ? &mic_ : source_type == SOUND_COMPUTER ? &desk_ : nullptr;
  if (source == nullptr) return 0;
  std::lock_guard<std::mutex> guard(source->lock);
  if (source->held == 0) return 0;
  out.assign(source->buffer.begin(), source->buffer.begin() + static_cast<std::ptrdiff_t>(source->held));
  source->held = 0;
  return static_cast<int>(out.size());
}

void CAudioMixer::feed_graph(Source& source, const Source& other) {
  if (!source.sound || source.frame == nullptr || source.ended) return;
  std::lock_guard<std::mutex> guard(source.lock);
  const size_t frame_bytes = static_cast<size_t>(frame_bytes_);
  size_t consumed = 0;
  while (source.held - consumed >= frame_bytes) {
    if (av_frame_make_writable(source.frame) < 0) break;
    std::memcpy(source.frame->data[0], source.buffer.data() + consumed, frame_bytes);
    source.frame->pts = source.samples;  // in the input's time base, 1/sample rate
    source.frame->pkt_duration = kFrameSamples;
    source.samples += kFrameSamples;
    graph_->add_frame(source.frame, source.input);
    consumed += frame_bytes;
  }
  if (consumed > 0) {
    std::memmove(source.buffer.data(), source.buffer.data() + consumed, source.held - consumed);
    source.held -= consumed;
  }
  // A source that failed, or stopped delivering while the other goes on, would stall the mix:
  // end its input. Counting samples rather than time keeps pauses out of the decision.
  const bool stalled = other.sound && !other.ended &&
                       other.samples - source.samples > int64_t{kStalledSeconds} * target_.sample_rate;
  if (source.sound->failed() || stalled) {
    debug_trace("PALVO::Encoder::audio input %d ended: %s\n", source.input,
                source.sound->failed() ? "the source failed" : "the source stopped delivering");
    graph_->add_eof(source.input);
    source.ended = true;
  }
}

void CAudioMixer::end_inputs() {
  if (!graph_) return;
  feed_graph(desk_, mic_);
  feed_graph(mic_, desk_);
  for (Source* s : {&desk_, &mic_}) {
    if (s->sound && !s->ended && s->input >= 0) {
      graph_->add_eof(s->input);
      s->ended = true;
    }
  }
}

int CAudioMixer::pull_mixed_frame(AVFrame* frame) {
  if (!graph_) return -1;
  av_frame_unref(frame);
  feed_graph(desk_, mic_);
  feed_graph(mic_, desk_);
  // The graph may need several requests to move what was fed through to its sink.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int got = graph_->get_frame(frame);
    if (got >= 0) {
      // The wrapper hands out microseconds; the encoder counts samples.
      if (frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_q(frame->pts, AVRational{1, 1000000}, AVRational{1, target_.sample_rate});
      return got;
    }
    const int requested = graph_->request_oldest();
    if (requested < 0) return requested == AVERROR(EAGAIN) || requested == AVERROR_EOF ? got : requested;
  }
  return AVERROR(EAGAIN);
}
