#pragma once
// Reads a recorded file back for the benchmarks: each stream's duration as a player sees it, and
// on request the decoded content: the mean brightness of every picture and the first channel of
// the sound, with their times in seconds.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include "engine/ffmpeg_handles.h"

struct RecordedMedia {
  double video_s = 0;  // 0: no such stream
  double audio_s = 0;
  // Decoded content (only when asked for).
  std::vector<double> frame_times;  // presentation order
  std::vector<double> frame_luma;   // mean of the luma plane, 0..255
  double sound_start = 0;           // time of sound[0]
  int sample_rate = 0;
  std::vector<int16_t> sound;  // first channel, contiguous
};

namespace recorded_media_detail {

inline double stream_seconds(const AVStream* stream) {
  return stream->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(stream->duration) * av_q2d(stream->time_base);
}

inline double mean_luma(const AVFrame* frame) {
  // Every fourth pixel of every fourth row is plenty for a picture's brightness.
  double sum = 0;
  int count = 0;
  for (int y = 0; y < frame->height; y += 4)
    for (int x = 0; x < frame->width; x += 4, ++count) sum += frame->data[0][y * frame->linesize[0] + x];
  return count > 0 ? sum / count : 0;
}

inline int16_t first_channel_sample(const AVFrame* frame, int i) {
  double v = 0;
  switch (frame->format) {
    case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<const float*>(frame->extended_data[0])[i] * 32767.0; break;
    case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i]; break;
    case AV_SAMPLE_FMT_S16:
      v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i * frame->ch_layout.nb_channels];
      break;
    default: return 0;
  }
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace recorded_media_detail

// False when the file cannot be opened or a stream cannot be decoded.
inline bool read_recorded_media(const std::string& path, bool decode, RecordedMedia& media) {
  using namespace recorded_media_detail;
  media = RecordedMedia{};
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return false;
  const InputContextPtr owned_input(opened);
  AVFormatContext* const input = opened;
  bool ok = avformat_find_stream_info(input, nullptr) >= 0;
  const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video >= 0) media.video_s = stream_seconds(input->streams[video]);
  if (audio >= 0) media.audio_s = stream_seconds(input->streams[audio]);

  std::vector<CodecContextPtr> decoders(input->nb_streams);
  for (int index : {video, audio}) {
    if (!ok || !decode || index < 0) continue;
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    decoders[static_cast<size_t>(index)].reset(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    AVCodecContext* ctx = decoders[static_cast<size_t>(index)].get();
    ok = ctx != nullptr && avcodec_parameters_to_context(ctx, parameters) >= 0 && avcodec_open2(ctx, codec, nullptr) >= 0;
  }
  const PacketPtr owned_packet(av_packet_alloc());
  const FramePtr owned_frame(av_frame_alloc());
  AVPacket* const packet = owned_packet.get();
  AVFrame* const frame = owned_frame.get();
  auto take_frames = [&](int index) {
    AVCodecContext* ctx = decoders[static_cast<size_t>(index)].get();
    const double time_base = av_q2d(input->streams[index]->time_base);
    while (avcodec_receive_frame(ctx, frame) >= 0) {
      const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE
                           ? 0
                           : static_cast<double>(frame->best_effort_timestamp) * time_base;
      if (index == video) {
        media.frame_times.push_back(t);
        media.frame_luma.push_back(mean_luma(frame));
      } else {
        if (media.sound.empty()) {
          media.sound_start = t;
          media.sample_rate = frame->sample_rate;
        }
        for (int i = 0; i < frame->nb_samples; ++i) media.sound.push_back(first_channel_sample(frame, i));
      }
      av_frame_unref(frame);
    }
  };
  while (ok && decode && packet != nullptr && frame != nullptr && av_read_frame(input, packet) >= 0) {
    const int index = packet->stream_index;
    if ((index == video || index == audio) && avcodec_send_packet(decoders[static_cast<size_t>(index)].get(), packet) >= 0)
      take_frames(index);
    av_packet_unref(packet);
  }
  for (int index : {video, audio}) {
    if (!ok || !decode || index < 0) continue;
    avcodec_send_packet(decoders[static_cast<size_t>(index)].get(), nullptr);
    take_frames(index);
  }
  return ok;
}
