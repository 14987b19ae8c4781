// The encoder thread: encodes the queued frames with rising stamps, writes the file, and at
// stop encodes what is still queued, drains the encoder, writes the trailer and reads the
// file's duration back.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "engine/audio_mixer.h"
#include "engine/encoder.h"
#include "framework/common/debug_trace.h"
#include "framework/utils/system_helpers.h"

namespace {

constexpr int kGateSliceMs = 20;

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void CEncoder::stop() {
  qx::common::Singleton<CAudioMixer>::instance()->stop();
  stop_grab = true;
  // The clock is joined first, so nothing is queued once the encoder thread sees the stop.
  if (clock_thread_.joinable()) clock_thread_.join();
  stop_encode = true;
  if (encoder_thread_.joinable()) encoder_thread_.join();
}

void CEncoder::join_threads() {
  stop_grab = true;
  if (clock_thread_.joinable()) clock_thread_.join();
  stop_encode = true;
  if (encoder_thread_.joinable()) encoder_thread_.join();
}

void CEncoder::video_out() {
  debug_trace("PALVO::encoder::encoder_out start\n");
  qx::utils::set_thread_name(0, "encoder_thread");
  video_pts = 0;
  audio_samples = 0;
  last_video_pts = 0;
  first_frame_ = true;
  writing_stopped_ = false;
  if (!streams.empty()) {
    OutputStream* video = find_stream(STREAM_VIDEO);
    OutputStream* audio = find_stream(STREAM_AUDIO);
    for (;;) {
      if (!stop_encode) {
        if (!pause_event->wait(kGateSliceMs)) continue;  // paused: nothing is encoded
      } else {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (queue.empty()) break;  // the clock has ended: every queued frame has been encoded
      }
      FramePtr frame;
      int64_t pts = 0;
      const bool got_frame = pop_frame(frame, &pts);
      if (got_frame) {
        ++frame_count;
        if (video != nullptr && !writing_stopped_) encode_queued_frame(*video, frame.get(), pts);
        frame_pool_.recycle(std::move(frame));
        if (int delay = test_encode_delay_ms_.load(); delay > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      }
      if (audio != nullptr && !writing_stopped_) take_sound(*audio, false);
      if (!got_frame) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The sound held at stop is part of the recording too, the last short frame padded.
    if (audio != nullptr && !writing_stopped_) take_sound(*audio, true);
    if (video != nullptr && !writing_stopped_) encode_video(*video, nullptr);
    if (audio != nullptr && !writing_stopped_) encode_audio(*audio, nullptr);
    finish();
  }
  reset();
  debug_trace("PALVO::BRISA::CEncoder::video_out end\n");
}

void CEncoder::encode_queued_frame(OutputStream& video, AVFrame* frame, int64_t pts) {
  const Rational& rate = video_params.frame_rate;
  video_pts = av_rescale_q(pts, AVRational{1, 1000000}, AVRational{rate.den, rate.num});
  // Stamps must rise strictly; the first frame of a recording is taken whatever its stamp.
  if (!first_frame_ && video_pts <= last_video_pts) return;
  first_frame_ = false;
  last_video_pts = video_pts;
  frame->pts = video_pts;
  encode_video(video, frame);
}

int CEncoder::encode_video(OutputStream& os, AVFrame* frame) {
  int result = avcodec_send_frame(os.codec_ctx, frame);
  if (result < 0 && result != AVERROR_EOF) return result;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return AVERROR(ENOMEM);
  result = write_packets(os, packet);
  av_packet_free(&packet);
  return result;
}

int CEncoder::encode_audio(OutputStream& os, AVFrame* frame) {
  AVFrame* input = nullptr;
  if (frame != nullptr) {
    if (av_frame_make_writable(encoder_frame_) < 0) return -1;
    const int converted = swr_convert(to_encoder_format_, encoder_frame_->data, encoder_frame_->nb_samples,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted != frame->nb_samples) return -1;
    // Frames are stamped by the samples fed, so the encoder's priming never gives two frames one
    // stamp; packets keep the stamps the encoder gives them.
    encoder_frame_->pts = audio_samples;
    audio_samples += frame->nb_samples;
    input = encoder_frame_;
  }
  int result = avcodec_send_frame(os.codec_ctx, input);
  if (result < 0 && result != AVERROR_EOF) return -1;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return -1;
  result = write_packets(os, packet);
  av_packet_free(&packet);
  return result;
}

int CEncoder::write_packets(OutputStream& os, AVPacket* packet) {
  int result = 0;
  bool produced = false;
  for (;;) {
    result = avcodec_receive_packet(os.codec_ctx, packet);
    if (result < 0) break;
    produced = true;
    // One frame period: the last picture keeps its length.
    if (packet->duration <= 0 && os.type == STREAM_VIDEO) packet->duration = 1;
    av_packet_rescale_ts(packet, os.codec_ctx->time_base, os.stream->time_base);
    packet->stream_index = os.index;
    if (!writing_stopped_) {
      int written = av_interleaved_write_frame(format_ctx, packet);
      if (written < 0) debug_trace("PALVO::DESKTOP:: getlasterror is %d\n", AVUNERROR(written));
      note_write_result(written);
    }
    av_packet_unref(packet);
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) return result;
  return produced ? 1 : -1;
}

void CEncoder::take_sound(OutputStream& audio, bool final) {
  CAudioMixer* mixer = qx::common::Singleton<CAudioMixer>::instance();
  if (sound_type == SOUND_BOTH) {
    // Everything mixed so far; at the end the inputs are closed so the graph hands out its rest.
    if (final) mixer->end_inputs();
    AVFrame* mixed = av_frame_alloc();
    while (mixed != nullptr && mixer->pull_mixed_frame(mixed) >= 0) {
      const int bytes = av_samples_get_buffer_size(nullptr, mixed->ch_layout.nb_channels, mixed->nb_samples,
                                                   static_cast<AVSampleFormat>(mixed->format), 1);
      if (bytes > 0) raw_audio.insert(raw_audio.end(), mixed->data[0], mixed->data[0] + bytes);
      av_frame_unref(mixed);
    }
    av_frame_free(&mixed);
  } else if (mixer->take_source_bytes(taken_, sound_type) > 0) {
    raw_audio.insert(raw_audio.end(), taken_.begin(), taken_.end());
  }
  keep_sound_in_step(final);
  encode_raw_audio(audio, final);
}

void CEncoder::keep_sound_in_step(bool final) {
  if (first_frame_ || audio_frame == nullptr) return;
  const Rational& rate = video_params.frame_rate;
  const int sample_rate = audio_frame->sample_rate;
  const int frame_bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(audio_frame->format)) *
                          audio_frame->ch_layout.nb_channels;
  if (sample_rate <= 0 || frame_bytes <= 0) return;
  // Sound lost before it reached us (a reader that ran late, an overrun at the sound server)
  // would pull all later sound earlier against the picture: what is missing behind the picture
  // becomes silence. While recording a lag of up to 300 ms is normal buffering; at the end the
  // sound is completed up to the end of the last picture.
  const int64_t picture_samples =
      av_rescale_q(last_video_pts + 1, AVRational{rate.den, rate.num}, AVRational{1, sample_rate});
  const int64_t held_samples = audio_samples + static_cast<int64_t>(raw_audio.size()) / frame_bytes;
  // The mixing graph holds sound of its own that is not counted here, so a mixed recording is
  // only completed at the end.
  if (!final && sound_type == SOUND_BOTH) return;
  const int64_t tolerance = final ? 0 : sample_rate * 3 / 10;
  const int64_t missing = picture_samples - held_samples;
  if (missing <= tolerance) return;
  if (!final) debug_trace("PALVO::Encoder::sound behind the picture by %lld samples: silence put in\n",
                          static_cast<long long>(missing));
  raw_audio.insert(raw_audio.end(), static_cast<size_t>(missing) * static_cast<size_t>(frame_bytes), 0);
}

void CEncoder::encode_raw_audio(OutputStream& audio, bool final) {
  if (audio_frame == nullptr || audio_frame_bytes <= 0) return;
  const size_t frame_bytes = static_cast<size_t>(audio_frame_bytes);
  size_t consumed = 0;
  while (raw_audio.size() - consumed >= frame_bytes && !writing_stopped_) {
    std::memcpy(audio_frame_buffer, raw_audio.data() + consumed, frame_bytes);
    consumed += frame_bytes;
    encode_audio(audio, audio_frame);
  }
  if (final && raw_audio.size() > consumed && !writing_stopped_) {
    const size_t rest = raw_audio.size() - consumed;
    std::memcpy(audio_frame_buffer, raw_audio.data() + consumed, rest);
    std::memset(audio_frame_buffer + rest, 0, frame_bytes - rest);
    consumed = raw_audio.size();
    encode_audio(audio, audio_frame);
  }
  raw_audio.erase(raw_audio.begin(), raw_audio.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void CEncoder::note_write_result(int result) {
  if (result >= 0 || write_error != 0) return;
  // The first failure is kept for the caller (a full disk, an I/O error); nothing more is
  // written, but the trailer is still tried.
  write_error = result;
  writing_stopped_ = true;
}

void CEncoder::finish() {
  if (format_ctx == nullptr) return;
  int result = av_write_trailer(format_ctx);
  if (result < 0) debug_trace("PALVO::Encoder::av_write_trailer failed \n");
  note_write_result(result);
  for (OutputStream& os : streams) avcodec_free_context(&os.codec_ctx);
  read_duration();
}

void CEncoder::read_duration() {
  if (!(format_ctx->oformat->flags & AVFMT_NOFILE) && format_ctx->pb != nullptr) {
    avio_flush(format_ctx->pb);
    note_write_result(format_ctx->pb->error);
    note_write_result(avio_closep(&format_ctx->pb));
  }
  avformat_free_context(format_ctx);
  format_ctx = nullptr;
  created_file_ = false;  // the file is the recording now, whatever happens below

  duration = 0;
  if (first_frame_ && write_error == 0) {
    // Not one picture was written: players reject such a file, so it is not left behind.
    if (is_regular_file(path)) ::unlink(path.c_str());
    write_error = AVERROR(ENODATA);
  }
  // Only a complete regular file is read back: never a device or a pipe behind the path.
  if (write_error == 0 && is_regular_file(path)) {
    AVFormatContext* input = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    if (avformat_open_input(&input, url.c_str(), nullptr, &options) == 0) {
      // Some containers (FLV) keep their duration in the stream data, not the header.
      if (avformat_find_stream_info(input, nullptr) >= 0 && input->duration != AV_NOPTS_VALUE && input->duration > 0)
        duration = input->duration;
      avformat_close_input(&input);
    }
    av_dict_free(&options);
  }
  if (duration == 0 && write_error == 0 && !first_frame_) {
    // Not readable from the file: the stamps that were written tell it.
    const Rational& rate = video_params.frame_rate;
    duration = av_rescale_q(last_video_pts + 1, AVRational{rate.den, rate.num}, AVRational{1, 1000000});
  }
  debug_trace("PALVO::Encoder::the file time is %ld end\n", static_cast<long>(duration));
}

void CEncoder::reset() {
  for (OutputStream& os : streams) avcodec_free_context(&os.codec_ctx);
  streams.clear();
  flush_queue();
  qx::common::Singleton<CAudioMixer>::instance()->close();
}

void CEncoder::flush_queue() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  debug_trace(
      "PALVO::Encoder::the video frame count is%d and v_count is %d and f_count is %d and vv_count is %d and "
      "ff_count is %d   lllllllllllllllllllll \n",
      static_cast<int>(queue.size()), frame_count, frames_copied.load(), frames_queued.load(), frames_pushed.load());
  queue.clear();
  av_frame_free(&audio_frame);
  av_freep(&audio_frame_buffer);
  audio_frame_bytes = 0;
  av_frame_free(&encoder_frame_);
  swr_free(&to_encoder_format_);
  raw_audio.clear();
}
