// The output file: muxer, streams, codec settings and the header.

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include "engine/audio_mixer.h"
#include "engine/capture_events.h"
#include "engine/encoder.h"
#include "engine/output_naming.h"
#include "framework/system/system_helpers.h"

namespace {

constexpr int kMaxEncoderThreads = 4;
// Larger than a 3840x2160 screen. The whole of one (3832x2152 inside its frame) keeps x264's own
// look-ahead: it stays within its memory with it, and the smaller look-ahead cost it frames there.
constexpr int64_t kLargePicturePixels = int64_t{3840} * 2160;
// Numbered names tried when the chosen one is taken, before the open gives up.
constexpr int kMostNumbers = 10000;

}  // namespace

CEncoder::CEncoder() {
  video_params = VideoParams{};
  audio_params = AudioParams{};
  grab_event = create_named_event(kCaptureGrabEvent, false);
  ready_event = create_named_event(kCaptureReadyEvent, false);
  // The main window creates the gate first (manual reset, set); asking for manual reset here
  // keeps a gate that the engine happens to create from letting one waiter through at a time.
  pause_event = create_named_event(kCapturePauseEvent, true);
}

CEncoder::~CEncoder() {
  // The mixer singleton may be gone at exit, so no reset here: only what the encoder owns.
  join_threads();
  flush_queue();
  release_output(false);
}

int CEncoder::set_output(const OutputTarget& target) {
  reset();
  path = target.path;
  has_audio = target.has_audio;
  has_video = target.has_video;
  return 0;
}

void CEncoder::set_ended_early_handler(EndedEarlyHandler handler) {
  std::lock_guard<std::mutex> lock(ended_early_mutex_);
  ended_early_handler_ = std::move(handler);
}

int CEncoder::init(VideoParams video, AudioParams audio) {
  video_params = video;
  audio_params = audio;
  sound_type = audio.sound_type;
  duration = 0;
  frame_count = 0;
  write_error = 0;
  if (has_audio) {
    has_audio = qx::common::Singleton<CAudioMixer>::instance()->init(sound_type, audio.device, audio) == 0;
  }
  int result = open_output(has_video, has_audio);
  if (result >= 0) {
    result = open_codecs();
    if (result < 0) result = -9;
  }
  if (result >= 0 && has_audio && find_stream(STREAM_AUDIO) != nullptr && alloc_audio_frame() < 0) result = -9;
  if (result < 0) {
    release_output(true);
    qx::common::Singleton<CAudioMixer>::instance()->close();
  }
  return result;
}

int CEncoder::open_output(bool want_video, bool want_audio) {
  if (path.empty()) return -1;
  AVFormatContext* allocated = nullptr;
  int result = avformat_alloc_output_context2(&allocated, nullptr, nullptr, path.c_str());
  format_ctx.reset(allocated);
  if (result < 0 || !format_ctx) return result < 0 ? result : -1;
  const AVOutputFormat* muxer = format_ctx->oformat;
  // Every recording has a picture: a muxer that cannot carry video is refused.
  if (muxer->video_codec == AV_CODEC_ID_NONE) return -1;
  if (want_video && (result = add_video_stream()) < 0) return result;
  if (want_audio && muxer->audio_codec != AV_CODEC_ID_NONE && (result = add_audio_stream()) < 0) return result;
  if ((muxer->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(path.c_str())) return -1;
  if (!(muxer->flags & AVFMT_NOFILE)) {
    // Our own plain file: a path never selects a network or device protocol, and a failed write
    // is seen at once without losing what the muxer wrote. Always a new file: when something
    // took the name since it was chosen, the recording goes to the next number.
    std::string chosen = path;
    for (int number = 2; (result = OutputFile::create(chosen, &output_)) == AVERROR(EEXIST) && number <= kMostNumbers;
         ++number)
      chosen = numbered_output_path(path, number);
    if (result < 0) return result;
    path = chosen;
    format_ctx->pb = output_->io();
    format_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  av_dict_set(&format_ctx->metadata, "creation_time", nullptr, 0);
  av_dict_set(&format_ctx->metadata, "start_time", nullptr, 0);
  return 0;
}

int CEncoder::add_stream(int type) {
  AVCodecID id = type == STREAM_AUDIO ? AV_CODEC_ID_AAC : AV_CODEC_ID_H264;
  const AVCodec* codec = avcodec_find_encoder(id);
  if (codec == nullptr) return -1;
  AVStream* stream = avformat_new_stream(format_ctx.get(), nullptr);
  if (stream == nullptr) return -1;
  OutputStream os;
  os.codec_ctx.reset(avcodec_alloc_context3(codec));
  if (!os.codec_ctx) return -1;
  os.codec_ctx->codec_id = id;
  if (format_ctx->oformat->flags & AVFMT_GLOBALHEADER) os.codec_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  os.stream = stream;
  os.codec = codec;
  os.type = type;
  streams.push_back(std::move(os));
  return 0;
}

int CEncoder::open_codecs() {
  int result = configure_streams();
  if (result < 0) return result;
  result = open_encoders();
  if (result < 0) return result;
  AVDictionary* options = nullptr;
  fragmented_ = std::strcmp(format_ctx->oformat->name, "mp4") == 0;
  if (fragmented_) {
    // An MP4 goes to the disk in fragments that the encoder thread ends (so that a file cut short
    // plays up to its last one); the first index waits for the first fragment, whose stamps give
    // the encoders' delays to its edit lists; the trailer's fragment table is left out, as the
    // stop gives the file one index of all its samples.
    av_dict_set(&options, "movflags", "+frag_custom+delay_moov+default_base_moof+skip_trailer", 0);
  }
  result = avformat_write_header(format_ctx.get(), &options);
  av_dict_free(&options);
  return result;
}

int CEncoder::configure_streams() {
  for (size_t i = 0; i < streams.size(); ++i) {
    int result = configure_stream(static_cast<int>(i));
    if (result < 0) return result;
  }
  return 0;
}

int CEncoder::configure_stream(int i) {
  OutputStream& os = streams[static_cast<size_t>(i)];
  os.index = os.stream->index;
  if (os.codec == nullptr) os.codec = avcodec_find_encoder(os.codec_ctx->codec_id);
  if (os.codec == nullptr) return AVERROR(EINVAL);
  AVCodecContext* ctx = os.codec_ctx.get();
  if (os.codec->type == AVMEDIA_TYPE_AUDIO) {
    // The engine hands over 16-bit interleaved samples; the encoder gets its own format (planar
    // float for AAC), converted in front of it.
    ctx->sample_fmt = os.codec->sample_fmts != nullptr ? os.codec->sample_fmts[0]
                                                       : static_cast<AVSampleFormat>(audio_params.sample_fmt);
    ctx->sample_rate = audio_params.sample_rate;
    av_channel_layout_uninit(&ctx->ch_layout);
    if (av_channel_layout_from_mask(&ctx->ch_layout, static_cast<uint64_t>(audio_params.channel_layout)) < 0) return -1;
    ctx->time_base = AVRational{1, audio_params.sample_rate};
    ctx->bit_rate = static_cast<int64_t>(audio_params.sample_rate) * audio_params.channels * 16 / 8;
  } else if (os.codec->type == AVMEDIA_TYPE_VIDEO) {
    const Rational& rate = video_params.frame_rate;
    ctx->framerate = AVRational{rate.num, rate.den};
    ctx->time_base = AVRational{rate.den, rate.num};
    ctx->sample_aspect_ratio = AVRational{1, 1};
    ctx->width = video_params.width;
    ctx->height = video_params.height;
    ctx->pix_fmt = av_get_pix_fmt("yuv420p");
    if (video_params.use_bit_rate && video_params.bit_rate > 0) {
      ctx->bit_rate = video_params.bit_rate;
    } else {
      char crf[16];
      std::snprintf(crf, sizeof crf, "%d", video_params.crf);
      av_opt_set(ctx->priv_data, "crf", crf, 0);
    }
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    // x264 would start one and a half threads per core. Each thread holds frames of its own
    // (about 25 MB more at 1080p, 100 MB at 3840x2160, all of it fresh pages the kernel clears
    // at each start) and saves no CPU: four encode 1080p at veryfast several times faster than
    // 25 frames a second. Counted on the cores this process may use, not the machine's: threads
    // beyond them only wait for one another.
    ctx->thread_count = std::clamp(qx::utils::usable_processors(), 1, kMaxEncoderThreads);
    // x264 holds pictures of its own, each with planes besides (about twice the picture): the 10
    // its look-ahead weighs and, with threads, bframes + 1 more ahead of that. At 7680x4320 on two
    // cores it held 2.9 GB, and the 16 pictures it held back took 2.4 s to encode at the stop. At
    // large pictures it weighs 5 and keeps one ahead: 0.8 GB less, 8 pictures held back. Smaller
    // pictures are encoded as before.
    if (int64_t{ctx->width} * ctx->height > kLargePicturePixels)
      av_opt_set(ctx->priv_data, "x264-params", "rc-lookahead=5:sync-lookahead=1", 0);
  } else {
    return -1;
  }
  os.stream->time_base = ctx->time_base;
  return 0;
}

int CEncoder::open_encoders() {
  for (OutputStream& os : streams) {
    int result = avcodec_open2(os.codec_ctx.get(), os.codec, nullptr);
    if (result < 0) return result;
    result = avcodec_parameters_from_context(os.stream->codecpar, os.codec_ctx.get());
    if (result < 0) return result;
  }
  return 0;
}

int CEncoder::alloc_audio_frame() {
  OutputStream* audio = find_stream(STREAM_AUDIO);
  if (audio == nullptr) return -1;
  AVCodecContext* ctx = audio->codec_ctx.get();
  const auto input_format = static_cast<AVSampleFormat>(audio_params.sample_fmt);
  const int samples = ctx->frame_size > 0 ? ctx->frame_size : 1024;
  audio_frame.reset(av_frame_alloc());
  encoder_frame_.reset(av_frame_alloc());
  if (!audio_frame || !encoder_frame_) return -1;
  const struct {
    AVFrame* frame;
    AVSampleFormat format;
  } frames[] = {{audio_frame.get(), input_format}, {encoder_frame_.get(), ctx->sample_fmt}};
  for (const auto& f : frames) {
    f.frame->nb_samples = samples;
    f.frame->format = f.format;
    f.frame->sample_rate = ctx->sample_rate;
    if (av_channel_layout_copy(&f.frame->ch_layout, &ctx->ch_layout) < 0) return -1;
    if (const int result = av_frame_get_buffer(f.frame, 0); result < 0) return result;
  }
  audio_frame_bytes = av_samples_get_buffer_size(nullptr, ctx->ch_layout.nb_channels, samples, input_format, 1);
  if (audio_frame_bytes <= 0 || audio_frame->linesize[0] < audio_frame_bytes) return -1;
  audio_frame_buffer = audio_frame->data[0];
  SwrContext* resampler = nullptr;
  int result = swr_alloc_set_opts2(&resampler, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &ctx->ch_layout,
                                   input_format, ctx->sample_rate, 0, nullptr);
  to_encoder_format_.reset(resampler);
  if (result < 0) return result;
  raw_audio.clear();
  raw_audio.reserve(2 * CAudioMixer::kSourceBufferBytes);
  return swr_init(to_encoder_format_.get());
}

OutputStream* CEncoder::find_stream(int type) {
  for (OutputStream& os : streams)
    if (os.type == type) return &os;
  return nullptr;
}

void CEncoder::release_output(bool remove_created) {
  streams.clear();
  format_ctx.reset();
  if (remove_created && output_) output_->remove();
  output_.reset();
  audio_frame.reset();
  audio_frame_buffer = nullptr;
  audio_frame_bytes = 0;
  encoder_frame_.reset();
  to_encoder_format_.reset();
}
