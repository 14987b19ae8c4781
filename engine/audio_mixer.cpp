#include "engine/audio_mixer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/render_sound.h"
#include "engine/silence_player.h"
#include "engine/sound_capture.h"
#include "framework/common/debug_trace.h"
#include "framework/system/system_helpers.h"

namespace {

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

int64_t steady_now() { return qx::platform::steady_now_ns(); }

std::unique_ptr<CBaseSound> make_real_source(CAudioMixer::SourceKind kind) {
  if (kind == CAudioMixer::SourceKind::Loopback) return std::make_unique<CRenderSound>();
  return std::make_unique<CSoundCapture>();
}

}  // namespace

CAudioMixer::CAudioMixer() : factory_(&make_real_source), clock_(&steady_now) {}

CAudioMixer::~CAudioMixer() { close(); }

void CAudioMixer::set_source_factory(SourceFactory factory) {
  factory_ = factory ? std::move(factory) : SourceFactory(&make_real_source);
}

void CAudioMixer::set_clock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(&steady_now); }

FramePtr CAudioMixer::alloc_source_frame() const {
  FramePtr frame(av_frame_alloc());
  if (!frame) return frame;
  frame->nb_samples = kFrameSamples;
  frame->format = target_.sample_fmt;
  frame->sample_rate = target_.sample_rate;
  av_channel_layout_default(&frame->ch_layout, target_.channels);
  if (av_frame_get_buffer(frame.get(), 0) < 0) frame.reset();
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
    desk_.sound->share_returns(&returns_);
    if (xp) debug_trace("PALVO::Encoder::current win is xp ***********************\n");
    result = xp ? desk_.sound->open(kSoundChannels, kSoundBitsPerSample, kSoundSampleRate, 1024, device) : desk_.sound->open_default();
    if (result != 0 && desk_.sound->server_unreachable()) {
      // No sound server now: the source waits for one in the encoder's format, silent meanwhile.
      debug_trace("PALVO::Encoder::desksound has no sound server yet: silence until one answers\n");
      desk_.sound->await_server(static_cast<unsigned>(target.channels), static_cast<unsigned>(target.sample_rate),
                                static_cast<unsigned>(target.bits_per_sample > 0 ? target.bits_per_sample : kSoundBitsPerSample));
      result = 0;
    }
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
      resampler_.reset();
      resample_buffer_.clear();
      if (desk_format_.sample_fmt == AV_SAMPLE_FMT_NONE) {
        debug_trace("PALVO::Encoder::desksound has %u-bit samples: no computer sound\n", bits);
      } else if (desk_format_.channels != target.channels || desk_format_.channel_layout != target.channel_layout ||
                 desk_format_.sample_fmt != target.sample_fmt || desk_format_.sample_rate != target.sample_rate) {
        AVChannelLayout in_layout{}, out_layout{};
        av_channel_layout_default(&in_layout, desk_format_.channels);
        av_channel_layout_default(&out_layout, target.channels);
        SwrContext* resampler = nullptr;
        const bool made = swr_alloc_set_opts2(&resampler, &out_layout, static_cast<AVSampleFormat>(target.sample_fmt),
                                              target.sample_rate, &in_layout,
                                              static_cast<AVSampleFormat>(desk_format_.sample_fmt),
                                              desk_format_.sample_rate, 0, nullptr) >= 0;
        resampler_.reset(resampler);
        if (!made || swr_init(resampler_.get()) < 0) {
          debug_trace("PALVO::Encoder::desksound resampler failed: no computer sound\n");
          resampler_.reset();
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
    mic_.sound->share_returns(&returns_);
    result = mic_.sound->open(kSoundChannels, kSoundBitsPerSample, kSoundSampleRate, 1024, device);
    if (result != 0 && mic_.sound->server_unreachable()) {
      debug_trace("PALVO::Encoder::micsound has no sound server yet: silence until one answers\n");
      mic_.sound->await_server(kSoundChannels, kSoundSampleRate, kSoundBitsPerSample);
      result = 0;
    }
    if (result != 0) {
      debug_trace("PALVO::Encoder::micsound create is failed maybe you record device is not open \n");
      mic_.sound.reset();
    } else {
      mic_.input = input_count_++;
      mic_.buffer.assign(kSourceBufferBytes, 0);
      mic_format_ = AudioParams{};
      mic_format_.sample_rate = kSoundSampleRate;
      mic_format_.channels = kSoundChannels;
      mic_format_.sample_fmt = kSoundSampleFormat;
      mic_format_.bits_per_sample = kSoundBitsPerSample;
      mic_format_.sound_type = SOUND_MICROPHONE;
      mic_format_.channel_layout = default_layout(kSoundChannels);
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
  if (desk_.sound) desk_.frame = alloc_source_frame();
  if (mic_.sound) mic_.frame = alloc_source_frame();
  AudioParams inputs[2] = {target, target};
  graph_ = std::make_unique<CAudioStreamFilter2>(AV_NOPTS_VALUE, INT64_MAX, inputs, input_count_);
  graph_->set_output_format(kSoundSampleFormatText, kSoundSampleRateText, kSoundChannelLayoutText);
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

int CAudioMixer::start(const RecordingTimeline* timeline) {
  if (timeline == nullptr) {
    own_timeline_.begin(clock_());
    timeline = &own_timeline_;
  }
  timeline_ = timeline;
  end_position_ = INT64_MAX;
  lost_now_ = false;
  lost_ever_ = false;
  for (Source* s : {&desk_, &mic_}) {
    std::lock_guard<std::mutex> guard(s->lock);
    std::fill(s->buffer.begin(), s->buffer.end(), 0);
    s->held = 0;
    s->owed = 0;
    s->end = 0;
    s->placed = false;
    s->gap_total = 0;
    s->fed = 0;
    s->ended = false;
    s->staged.clear();
  }
  if (desk_.sound) desk_.sound->start();
  if (mic_.sound) mic_.sound->start();
  if (qx::utils::is_vista_or_later()) {
    stop_silence_player();
    start_silence_player();
  }
  return 0;
}

int CAudioMixer::stop() { return stop_at(clock_()); }

int CAudioMixer::stop_at(int64_t stop_ns) {
  end_position_ = position_of(stop_ns);
  // What was captured before the stop is still on its way: it belongs to the recording, as far
  // as it comes in time.
  const int64_t deadline = stop_ns + kStopWaitNs;
  for (Source* s : {&mic_, &desk_})
    if (s->sound && !s->sound->drain(stop_ns, deadline))
      debug_trace("PALVO::Encoder::the sound before the stop came too late: its end is silence\n");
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
  source.held = 0;
  source.owed = 0;
  source.input = -1;
  source.ended = false;
  source.staged.clear();
  source.frame.reset();
}

int CAudioMixer::close() {
  // The sources' reader threads end in release, before their buffers go.
  close_source(desk_);
  close_source(mic_);
  graph_.reset();
  description_.clear();
  resampler_.reset();
  resample_buffer_.clear();
  target_ = AudioParams{};
  input_count_ = 0;
  timeline_ = nullptr;
  return 0;
}

bool CAudioMixer::on_desk_data(const void* data, int length, int64_t capture_ns, void* user) {
  return static_cast<CAudioMixer*>(user)->append_desk(data, length, capture_ns);
}

bool CAudioMixer::on_mic_data(const void* data, int length, int64_t capture_ns, void* user) {
  return static_cast<CAudioMixer*>(user)->append_mic(data, length, capture_ns);
}

bool CAudioMixer::append_mic(const void* data, int length, int64_t capture_ns) {
  if (data == nullptr || length <= 0) return true;
  return place(mic_, static_cast<const uint8_t*>(data), static_cast<size_t>(length), capture_ns, "mic");
}

bool CAudioMixer::append_desk(const void* data, int length, int64_t capture_ns) {
  if (data == nullptr || length <= 0) return true;
  if (desk_format_.sample_fmt == AV_SAMPLE_FMT_NONE) return true;
  if (!resampler_)
    return place(desk_, static_cast<const uint8_t*>(data), static_cast<size_t>(length), capture_ns, "desk");
  // The loopback source counts its length in 4-byte frames whatever the device's frame size.
  const int in_frames = length / 4;
  const int room = swr_get_out_samples(resampler_.get(), in_frames);
  if (room <= 0) return true;
  resample_buffer_.resize(static_cast<size_t>(room) * static_cast<size_t>(frame_bytes()));
  uint8_t* out[1] = {resample_buffer_.data()};
  const uint8_t* in[1] = {static_cast<const uint8_t*>(data)};
  const int converted = swr_convert(resampler_.get(), out, room, in, in_frames);
  if (converted < 1) return true;
  return place(desk_, resample_buffer_.data(), static_cast<size_t>(converted) * frame_bytes(), capture_ns, "desk");
}

int64_t CAudioMixer::position_of(int64_t instant_ns) const {
  const RecordingTimeline* timeline = timeline_.load();
  if (timeline == nullptr) return 0;
  return av_rescale(timeline->recording_time(instant_ns), target_.sample_rate, 1000000000);
}

bool CAudioMixer::place(Source& source, const uint8_t* data, size_t length, int64_t capture_ns, const char* name) {
  const RecordingTimeline* timeline = timeline_.load();
  const size_t frame = static_cast<size_t>(frame_bytes());
  if (timeline == nullptr || frame == 0) return true;
  size_t frames = length / frame;
  int64_t recording_ns = 0;
  if (!timeline->to_recording(capture_ns, &recording_ns)) {
    // Begun in a pause: only what was captured after its end, if it has ended, is recorded.
    const int64_t resumed = timeline->recorded_from(capture_ns);
    if (resumed == INT64_MAX) return true;
    const int64_t paused_part = av_rescale(resumed - capture_ns, target_.sample_rate, 1000000000);
    if (paused_part >= static_cast<int64_t>(frames)) return true;
    data += static_cast<size_t>(paused_part) * frame;
    frames -= static_cast<size_t>(paused_part);
    // Less than a sample apart: the first kept one counts as captured at the resume.
    capture_ns = std::max(capture_ns + av_rescale(paused_part, 1000000000, target_.sample_rate), resumed);
    if (!timeline->to_recording(capture_ns, &recording_ns)) return true;
  }
  const int64_t at = av_rescale(recording_ns, target_.sample_rate, 1000000000);
  std::lock_guard<std::mutex> guard(source.lock);
  const int64_t slack = source.placed ? av_rescale(kJoinToleranceNs, target_.sample_rate, 1000000000) : 0;
  source.placed = true;
  // Nothing after the stop belongs to the recording.
  const int64_t last = end_position_.load();
  if (at < source.end - slack) {
    // Its start lies where the timeline is filled already (with silence that stood in for it).
    const size_t covered = static_cast<size_t>(std::min<int64_t>(source.end - at, static_cast<int64_t>(frames)));
    data += covered * frame;
    frames -= covered;
  } else if (at > source.end + slack && source.end < last) {
    put_silence(source, std::min(at, last) - source.end);
  }
  frames = static_cast<size_t>(std::clamp<int64_t>(last - source.end, 0, static_cast<int64_t>(frames)));
  if (frames == 0) return true;
  return put_sound(source, data, frames * frame, name);
}

void CAudioMixer::put_silence(Source& source, int64_t samples) {
  const size_t frame = static_cast<size_t>(frame_bytes());
  source.end += samples;
  source.gap_total += static_cast<uint64_t>(samples) * frame;
  if (source.owed == 0) {
    const int64_t room = static_cast<int64_t>((source.buffer.size() - source.held) / frame);
    const int64_t fits = std::min(room, samples);
    std::memset(source.buffer.data() + source.held, 0, static_cast<size_t>(fits) * frame);
    source.held += static_cast<size_t>(fits) * frame;
    samples -= fits;
  }
  source.owed += samples;
}

bool CAudioMixer::put_sound(Source& source, const uint8_t* data, size_t length, const char* name) {
  const size_t frame = static_cast<size_t>(frame_bytes());
  const int64_t frames = static_cast<int64_t>(length / frame);
  // Silence owed for earlier sound that did not fit goes in first, as far as it fits.
  if (source.owed > 0) {
    const int64_t owed = source.owed;
    source.owed = 0;
    source.end -= owed;
    source.gap_total -= static_cast<uint64_t>(owed) * frame;
    put_silence(source, owed);
  }
  source.end += frames;
  if (source.owed > 0 || source.buffer.size() - source.held < length) {
    if (source.owed == 0)
      debug_trace("PALVO::Encoder::%s buffer full: %zu bytes replaced by silence\n", name, length);
    source.owed += frames;
    source.gap_total += length;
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

int64_t CAudioMixer::silence_limit(const Source& source) const {
  const int64_t now = position_of(clock_());
  const int64_t limit =
      source.sound && source.sound->lost() ? now : now - av_rescale(kLateSoundNs, target_.sample_rate, 1000000000);
  return std::min(limit, end_position_.load());
}

void CAudioMixer::fill_until(Source& source, int64_t position) {
  std::lock_guard<std::mutex> guard(source.lock);
  if (position <= source.end) return;
  source.placed = true;
  put_silence(source, position - source.end);
}

void CAudioMixer::collect(Source& source, std::vector<uint8_t>& out) {
  std::lock_guard<std::mutex> guard(source.lock);
  out.insert(out.end(), source.buffer.begin(), source.buffer.begin() + static_cast<std::ptrdiff_t>(source.held));
  out.insert(out.end(), static_cast<size_t>(source.owed) * static_cast<size_t>(frame_bytes()), 0);
  source.held = 0;
  source.owed = 0;
}

bool CAudioMixer::source_failed() const {
  for (const Source* s : {&desk_, &mic_})
    if (s->sound && s->sound->failed()) return true;
  return false;
}

void CAudioMixer::note_losses() {
  bool now = false;
  bool ever = false;
  for (const Source* s : {&desk_, &mic_}) {
    if (!s->sound) continue;
    now = now || s->sound->lost();
    ever = ever || s->sound->was_lost();
  }
  lost_now_ = now;
  if (now || ever) lost_ever_ = true;
}

int CAudioMixer::take_source_bytes(std::vector<uint8_t>& out, int source_type) {
  out.clear();
  Source* source = source_type == SOUND_MICROPHONE ? &mic_ : source_type == SOUND_COMPUTER ? &desk_ : nullptr;
  if (source == nullptr || !source->sound) return 0;
  note_losses();
  fill_until(*source, silence_limit(*source));
  collect(*source, out);
  return static_cast<int>(out.size());
}

void CAudioMixer::feed_graph(Source& source, bool last) {
  if (!source.sound || !source.frame || source.ended) return;
  collect(source, source.staged);
  const size_t frame_bytes = static_cast<size_t>(frame_bytes_);
  // The last piece is made a whole frame with silence; the encoder cuts the sound at the end of
  // the picture.
  if (last && source.staged.size() % frame_bytes != 0)
    source.staged.resize(source.staged.size() + frame_bytes - source.staged.size() % frame_bytes, 0);
  size_t consumed = 0;
  while (source.staged.size() - consumed >= frame_bytes) {
    if (av_frame_make_writable(source.frame.get()) < 0) break;
    std::memcpy(source.frame->data[0], source.staged.data() + consumed, frame_bytes);
    source.frame->pts = source.fed;  // in the input's time base, 1/sample rate
    source.frame->pkt_duration = kFrameSamples;
    source.fed += kFrameSamples;
    graph_->add_frame(source.frame.get(), source.input);
    consumed += frame_bytes;
  }
  source.staged.erase(source.staged.begin(), source.staged.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void CAudioMixer::end_inputs() {
  note_losses();
  const int64_t end = std::min(position_of(clock_()), end_position_.load());
  for (Source* s : {&desk_, &mic_}) {
    if (!s->sound) continue;
    fill_until(*s, end);
    if (!graph_ || s->ended || s->input < 0) continue;
    // Every input now reaches the same end in whole frames, so the graph hands out all of it.
    // No input is ended: the mixer drops what its first input still holds when that one ends.
    feed_graph(*s, true);
    s->ended = true;
  }
}

int CAudioMixer::pull_mixed_frame(AVFrame* frame) {
  if (!graph_) return -1;
  av_frame_unref(frame);
  note_losses();
  for (Source* s : {&desk_, &mic_}) {
    if (!s->sound || s->ended) continue;
    fill_until(*s, silence_limit(*s));
    feed_graph(*s, false);
  }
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
