// The encoder thread: encodes the queued frames with rising stamps, writes the file, and at
// stop encodes what is still queued, drains the encoder, writes the trailer and reads the
// file's duration back.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "engine/audio_mixer.h"
#include "engine/encoder.h"
#include "engine/ffmpeg_handles.h"
#include "engine/flv_mend.h"
#include "engine/frame_clock.h"
#include "engine/mp4_finish.h"
#include "framework/common/debug_trace.h"
#include "framework/system/guarded_thread.h"
#include "framework/system/system_helpers.h"

namespace {

constexpr int kGateSliceMs = 20;
// Without a frame to encode the thread looks at the sound this often: about one AAC frame.
constexpr int kIdleWaitMs = 20;
// The test hook's wait looks this often whether the test has cut it short.
constexpr int kTestDelaySliceMs = 10;
// The output folder's free space is checked this often while recording.
constexpr int64_t kRoomCheckNs = 1000000000;
// An MP4's index takes at most about this much for each packet (sizes, times, offsets).
constexpr int64_t kIndexBytesPerPacket = 48;
// The fixed part of the file's end and what the muxer may hold when a write fails.
constexpr int64_t kEndingBytes = 256 * 1024;
// Room beyond a few seconds of data, for the encoders' held-back frames.
constexpr int64_t kSlackBytes = 256 * 1024;

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void CEncoder::stop() {
  const auto stop_ns = static_cast<int64_t>(now_ns());
  stop_grab = true;
  // The clock is joined first, so nothing is queued once the encoder thread sees the stop.
  if (clock_thread_.joinable()) clock_thread_.join();
  const auto clock_ended = static_cast<int64_t>(now_ns());
  // The sound captured up to the stop is still on its way from the sources: the mixer waits for
  // it before the encoder thread takes its last sound.
  qx::common::Singleton<CAudioMixer>::instance()->stop_at(stop_ns);
  const auto sound_ended = static_cast<int64_t>(now_ns());
  end_encoder_thread();
  const auto ms = [](int64_t ns) { return static_cast<long long>(ns / 1000000); };
  debug_trace("PALVO::Encoder::the stop took %lld ms: the clock %lld, the sound %lld, the encoder thread %lld\n",
              ms(static_cast<int64_t>(now_ns()) - stop_ns), ms(clock_ended - stop_ns), ms(sound_ended - clock_ended),
              ms(static_cast<int64_t>(now_ns()) - sound_ended));
}

void CEncoder::join_threads() {
  stop_grab = true;
  if (clock_thread_.joinable()) clock_thread_.join();
  end_encoder_thread();
}

// The encoder thread encodes what is queued still, then ends.
void CEncoder::end_encoder_thread() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    stop_encode = true;
  }
  queue_filled_.notify_all();
  if (encoder_thread_.joinable()) encoder_thread_.join();
}

void CEncoder::video_out() {
  const auto encode = [this] {
    debug_trace("PALVO::encoder::encoder_out start\n");
    video_pts = 0;
    audio_samples = 0;
    last_video_pts = 0;
    first_frame_ = true;
    ended_early_ = false;
    early_end_told_ = false;
    early_end_telling_failed_ = false;
    writing_failed_ = false;
    packets_written_ = 0;
    pictures_written_ = 0;
    frames_encoded_ = 0;
    fragment_started_ = AV_NOPTS_VALUE;
    fragment_bytes_ = 0;
    largest_fragment_ = 0;
    room_checked_at_ns_ = static_cast<int64_t>(now_ns()) - kRoomCheckNs;  // the start looks at once
    size_at_room_check_ = output_ ? output_->size() : 0;
    if (!streams.empty()) encode_until_stop();
  };
  const auto let_go = [this] {
    sound_was_interrupted = has_audio && qx::common::Singleton<CAudioMixer>::instance()->sound_was_lost();
    reset();
    debug_trace("PALVO::BRISA::CEncoder::video_out end\n");
  };
  // Nothing leaves the thread. A fault while encoding ends the recording as a failed write does;
  // one while letting the recording go is only traced: the file is finished by then.
  qx::utils::run_guarded("encoder_thread", encode, [this](const char*) { end_on_fault(); });
  qx::utils::run_guarded("encoder_thread", let_go);
}

void CEncoder::encode_until_stop() {
  OutputStream* video = find_stream(STREAM_VIDEO);
  OutputStream* audio = find_stream(STREAM_AUDIO);
  // The folder is looked at before the first picture: one without room for the recording's start
  // takes none of it, not even the pictures queued meanwhile, and so keeps no file.
  if (!room_to_go_on()) {
    last_recorded_pts_ = INT64_MIN;
    end_early(AVERROR(ENOSPC));
  }
  for (;;) {
    tell_ended_early();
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
      // After an early end only what was queued by then belongs to the recording.
      const bool recorded = !ended_early_ || (!writing_failed_ && pts <= last_recorded_pts_);
      if (video != nullptr && recorded) encode_queued_frame(*video, frame.get(), pts);
      frame_pool_.recycle(std::move(frame));
      for (int waited = 0; waited < test_encode_delay_ms_.load(); waited += kTestDelaySliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kTestDelaySliceMs));
    }
    // A fault of the clock or of a sound reader ends the recording as a failed write does.
    if (!ended_early_ && (clock_failed_ || qx::common::Singleton<CAudioMixer>::instance()->source_failed()))
      end_recording_now(audio, AVERROR_BUG);
    if (audio != nullptr && !ended_early_) take_sound(*audio, false);
    if (!ended_early_ && !room_to_go_on()) end_recording_now(audio, AVERROR(ENOSPC));
    if (!got_frame) {
      // Asleep until the clock queues a frame: polling for it cost a wake-up every millisecond.
      std::unique_lock<std::mutex> lock(queue_mutex);
      queue_filled_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                             [this] { return !queue.empty() || stop_encode; });
    }
  }
  end_streams();
}

void CEncoder::end_streams() {
  OutputStream* video = find_stream(STREAM_VIDEO);
  OutputStream* audio = find_stream(STREAM_AUDIO);
  // The sound held at the end is part of the recording too, the last short frame padded; after
  // an early end only the sound heard until then. After a failed write nothing more is written:
  // the encoders' held-back packets are dropped, and the file's end fits in the room kept for it.
  if (audio != nullptr && !writing_failed_) take_sound(*audio, true);
  if (video != nullptr) encode_video(*video, nullptr);
  if (audio != nullptr) encode_audio(*audio, nullptr);
  finish();
}

// Nothing more is written: the file is finished at once with what it took, and only then is the
// caller told, as of a failed write, since telling may need the memory that ran out. Until the
// stop the frames the clock queues are dropped, and a caller not told yet is told again.
void CEncoder::end_on_fault() {
  debug_trace("PALVO::Encoder::the encoder thread failed: the recording ends here\n");
  writing_failed_ = true;
  mark_ended_early(AVERROR_BUG);
  try {
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      drop_queued_frames();
    }
    end_streams();
  } catch (...) {
    debug_trace("PALVO::Encoder::the file could not be finished after the fault: %s\n", current_exception_text().c_str());
  }
  std::unique_lock<std::mutex> lock(queue_mutex);
  for (;;) {
    drop_queued_frames();
    if (stop_encode) break;
    const auto woken = [this] { return !queue.empty() || stop_encode; };
    if (early_end_told_) {
      queue_filled_.wait(lock, woken);
      continue;
    }
    lock.unlock();
    tell_ended_early();
    lock.lock();
    queue_filled_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), woken);
  }
}

void CEncoder::encode_queued_frame(OutputStream& video, AVFrame* frame, int64_t pts) {
  const Rational& rate = video_params.frame_rate;
  video_pts = av_rescale_q(pts, AVRational{1, 1000000}, AVRational{rate.den, rate.num});
  // Stamps must rise strictly; the first frame of a recording is taken whatever its stamp.
  if (!first_frame_ && video_pts <= last_video_pts) return;
  first_frame_ = false;
  ++frames_encoded_;
  last_video_pts = video_pts;
  frame->pts = video_pts;
  encode_video(video, frame);
}

int CEncoder::encode_video(OutputStream& os, AVFrame* frame) {
  int result = avcodec_send_frame(os.codec_ctx.get(), frame);
  if (result < 0 && result != AVERROR_EOF) return result;
  return write_packets(os);
}

int CEncoder::encode_audio(OutputStream& os, AVFrame* frame) {
  AVFrame* input = nullptr;
  if (frame != nullptr) {
    if (av_frame_make_writable(encoder_frame_.get()) < 0) return -1;
    const int converted = swr_convert(to_encoder_format_.get(), encoder_frame_->data, encoder_frame_->nb_samples,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted != frame->nb_samples) return -1;
    // Frames are stamped by the samples fed, so the encoder's priming never gives two frames one
    // stamp; packets keep the stamps the encoder gives them.
    encoder_frame_->pts = audio_samples;
    audio_samples += frame->nb_samples;
    input = encoder_frame_.get();
  }
  int result = avcodec_send_frame(os.codec_ctx.get(), input);
  if (result < 0 && result != AVERROR_EOF) return -1;
  return write_packets(os);
}

int CEncoder::write_packets(OutputStream& os) {
  if (!packet_) packet_.reset(av_packet_alloc());
  if (!packet_) return AVERROR(ENOMEM);
  AVPacket* packet = packet_.get();
  int result = 0;
  bool produced = false;
  for (;;) {
    result = avcodec_receive_packet(os.codec_ctx.get(), packet);
    if (result < 0) break;
    produced = true;
    // One frame period: the last picture keeps its length.
    if (packet->duration <= 0 && os.type == STREAM_VIDEO) packet->duration = 1;
    av_packet_rescale_ts(packet, os.codec_ctx->time_base, os.stream->time_base);
    packet->stream_index = os.index;
    if (!writing_failed_) {
      const int64_t decode_time = packet->dts;  // the write takes the packet over
      fragment_bytes_ += packet->size;
      const int written = av_interleaved_write_frame(format_ctx.get(), packet);
      if (written < 0) debug_trace("PALVO::DESKTOP:: getlasterror is %d\n", AVUNERROR(written));
      if (written >= 0) {
        ++packets_written_;
        if (os.type == STREAM_VIDEO) ++pictures_written_;
      }
      check_write(written);
      if (fragmented_ && os.type == STREAM_VIDEO && !writing_failed_) end_fragment_when_due(os, decode_time);
    }
    av_packet_unref(packet);
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) return result;
  return produced ? 1 : -1;
}

void CEncoder::check_write(int written) {
  // What the file took so far is finished at stop.
  const int failure = written < 0 ? written : output_ ? output_->error() : 0;
  if (failure >= 0) return;
  debug_trace("PALVO::Encoder::writing the file failed (%d): the recording ends here\n", AVUNERROR(failure));
  writing_failed_ = true;
  end_early(failure);
}

void CEncoder::end_fragment_when_due(const OutputStream& video, int64_t decode_time) {
  if (fragment_started_ == AV_NOPTS_VALUE) fragment_started_ = decode_time;
  if (fragment_bytes_ < kFragmentBytes &&
      av_compare_ts(decode_time - fragment_started_, video.stream->time_base, kFragmentSeconds, AVRational{1, 1}) < 0)
    return;
  fragment_started_ = decode_time;
  end_fragment();
}

void CEncoder::end_fragment() {
  // A fragment whose media data is cut off would spoil the whole file for some readers: its index
  // shows as free space until all of it is on the disk.
  const int64_t before = output_->size();
  output_->conceal_next_box();
  const int written = av_write_frame(format_ctx.get(), nullptr);
  output_->reveal_box();
  fragment_bytes_ = 0;
  largest_fragment_ = std::max(largest_fragment_, output_->size() - before);
  check_write(written);
}

void CEncoder::take_sound(OutputStream& audio, bool final) {
  CAudioMixer* mixer = qx::common::Singleton<CAudioMixer>::instance();
  if (ended_early_) {
    // Nothing more is taken: the recording's sound ended with it.
  } else {
    // At the end every source is completed up to the stop, and the graph hands out its rest.
    if (final) mixer->end_inputs();
    if (sound_type == SOUND_BOTH) {
      FramePtr mixed(av_frame_alloc());
      while (mixed && mixer->pull_mixed_frame(mixed.get()) >= 0) {
        const int bytes = av_samples_get_buffer_size(nullptr, mixed->ch_layout.nb_channels, mixed->nb_samples,
                                                     static_cast<AVSampleFormat>(mixed->format), 1);
        if (bytes > 0) raw_audio.insert(raw_audio.end(), mixed->data[0], mixed->data[0] + bytes);
        av_frame_unref(mixed.get());
      }
    } else if (mixer->take_source_bytes(taken_, sound_type) > 0) {
      raw_audio.insert(raw_audio.end(), taken_.begin(), taken_.end());
    }
  }
  if (final) end_sound_with_the_picture();
  encode_raw_audio(audio, final);
}

int64_t CEncoder::picture_end_samples() const {
  if (first_frame_ || audio_frame == nullptr || audio_frame->sample_rate <= 0) return 0;
  const Rational& rate = video_params.frame_rate;
  return av_rescale_q(last_video_pts + 1, AVRational{rate.den, rate.num}, AVRational{1, audio_frame->sample_rate});
}

void CEncoder::end_sound_with_the_picture() {
  if (first_frame_ || audio_frame == nullptr || audio_frame->nb_samples <= 0) return;
  const size_t sample_bytes = static_cast<size_t>(audio_frame_bytes / audio_frame->nb_samples);
  // The mixer keeps the sound on the picture's timeline (missing sound is silence there); here it
  // is made to end where the last picture ends.
  const int64_t held_samples = audio_samples + static_cast<int64_t>(raw_audio.size() / sample_bytes);
  const int64_t missing = picture_end_samples() - held_samples;
  if (missing > 0) {
    raw_audio.insert(raw_audio.end(), static_cast<size_t>(missing) * sample_bytes, 0);
  } else if (missing < 0) {
    const size_t extra = std::min(raw_audio.size() / sample_bytes, static_cast<size_t>(-missing));
    raw_audio.resize(raw_audio.size() - extra * sample_bytes);
  }
}

void CEncoder::encode_raw_audio(OutputStream& audio, bool final) {
  if (audio_frame == nullptr || audio_frame_bytes <= 0 || audio_frame->nb_samples <= 0) return;
  const size_t frame_bytes = static_cast<size_t>(audio_frame_bytes);
  // While recording, the sound goes no further than the pictures encoded so far: the sound that
  // lies beyond the last picture can then still be cut at the end, and the muxer never holds a
  // long run of sound waiting for pictures (after ten seconds it gives up interleaving them and
  // the file breaks). Only when the pictures lag far behind does the sound go on without them.
  size_t allowed = raw_audio.size();
  if (!final) {
    const size_t sample_bytes = frame_bytes / static_cast<size_t>(audio_frame->nb_samples);
    const int64_t held_end = audio_samples + static_cast<int64_t>(raw_audio.size() / sample_bytes);
    const int64_t limit =
        std::max(picture_end_samples(), held_end - kSoundLeadSeconds * int64_t{audio_frame->sample_rate});
    allowed = std::min(allowed, static_cast<size_t>(std::max<int64_t>(0, limit - audio_samples)) * sample_bytes);
  }
  size_t consumed = 0;
  while (allowed - consumed >= frame_bytes && !writing_failed_) {
    std::memcpy(audio_frame_buffer, raw_audio.data() + consumed, frame_bytes);
    consumed += frame_bytes;
    encode_audio(audio, audio_frame.get());
  }
  if (final && raw_audio.size() > consumed && !writing_failed_) {
    const size_t rest = raw_audio.size() - consumed;
    std::memcpy(audio_frame_buffer, raw_audio.data() + consumed, rest);
    std::memset(audio_frame_buffer + rest, 0, frame_bytes - rest);
    consumed = raw_audio.size();
    encode_audio(audio, audio_frame.get());
  }
  raw_audio.erase(raw_audio.begin(), raw_audio.begin() + static_cast<std::ptrdiff_t>(consumed));
}

bool CEncoder::room_to_go_on() {
  if (!output_) return true;
  const int64_t now = static_cast<int64_t>(now_ns());
  const int64_t since = now - room_checked_at_ns_;
  if (since < kRoomCheckNs) return true;
  const int64_t size = output_->size();
  const int64_t per_second = (size - size_at_room_check_) * 1000000000 / since;
  room_checked_at_ns_ = now;
  size_at_room_check_ = size;

  // Kept aside for the end: what the muxer writes last (an MP4's last fragment and its index, at
  // most about 48 bytes a packet; an FLV's few bytes) and what it may still hold when a write
  // fails (an MP4's fragment).
  const int64_t ending =
      (fragmented_ ? packets_written_ * kIndexBytesPerPacket + 2 * largest_fragment_ : 0) + kEndingBytes;
  const OutputFile::Room room = output_->keep_room(ending);
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    queued = queue.size();
  }
  // Besides: the pictures still to come before a stop can end the file, three seconds of them
  // and those waiting in the queue, each as large as the last second's or the recording's
  // average, whichever is more (a thread that waited for the processor writes a burst later);
  // and slack for the encoders' held-back frames.
  const Rational& rate = video_params.frame_rate;
  const int64_t frames_per_second = std::max(1, rate.num / std::max(1, rate.den));
  const int64_t average_frame = frames_encoded_ > 0 ? size / frames_encoded_ : 0;
  const int64_t per_frame = std::max(average_frame, per_second / frames_per_second);
  int64_t needed = (3 * frames_per_second + static_cast<int64_t>(queued)) * per_frame + kSlackBytes;
  if (room == OutputFile::Room::Unsupported) needed += ending;
  const int64_t free = output_->free_space();
  if (room != OutputFile::Room::NoRoom && (free < 0 || free >= needed)) return true;
  debug_trace("PALVO::Encoder::the output folder is running out of room: %lld bytes free, %lld needed\n",
              static_cast<long long>(free), static_cast<long long>(needed));
  return false;
}

void CEncoder::end_recording_now(OutputStream* audio, int error) {
  if (audio != nullptr) take_sound(*audio, false);
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    last_recorded_pts_ = queue.empty() ? INT64_MIN : queue.back().pts;
  }
  end_early(error);
}

void CEncoder::end_early(int error) {
  mark_ended_early(error);
  tell_ended_early();
}

void CEncoder::mark_ended_early(int error) {
  if (!ended_early_.exchange(true)) write_error = error;
}

void CEncoder::tell_ended_early() noexcept {
  if (!ended_early_ || early_end_told_) return;
  try {
    EndedEarlyHandler handler;
    {
      std::lock_guard<std::mutex> lock(ended_early_mutex_);
      handler = ended_early_handler_;
    }
    if (handler) handler(write_error);
    early_end_told_ = true;
  } catch (...) {
    // Traced once: the thread tries again on each pass while memory stays out.
    if (!early_end_telling_failed_)
      debug_trace("PALVO::Encoder::telling the caller of the early end failed, it is told again: %s\n",
                  current_exception_text().c_str());
    early_end_telling_failed_ = true;
  }
}

void CEncoder::finish() {
  if (!format_ctx) return;
  // An MP4's last fragment is hidden while it is written, as every other.
  if (fragmented_ && output_) output_->conceal_next_box();
  const int trailer = av_write_trailer(format_ctx.get());
  if (fragmented_ && output_) output_->reveal_box();
  if (trailer < 0) debug_trace("PALVO::Encoder::av_write_trailer failed \n");
  bool whole = trailer >= 0;
  // A whole file holds every picture the muxer took; a mended one only what the mend kept.
  bool has_picture = pictures_written_ > 0;
  if (output_) {
    // What a failed write held back reaches the disk once the kept room is given back; what
    // still does not fit is cut off at the last whole FLV tag or MP4 fragment.
    whole = output_->finish() && whole;
    if (write_error == 0) write_error = output_->error();
    const bool flv = std::strcmp(format_ctx->oformat->name, "flv") == 0;
    if (output_->regular_file()) {
      if (!whole && flv) whole = has_picture = mend_cut_flv(output_->fd());
      if (!whole && fragmented_) whole = has_picture = mend_cut_mp4(output_->fd());
      // A file that keeps its fragments plays too, in fewer players.
      if (whole && fragmented_ && has_picture && !index_fragmented_mp4(output_->fd()))
        debug_trace("PALVO::Encoder::the MP4 keeps its fragments\n");
    }
  }
  if (write_error == 0 && trailer < 0) write_error = trailer;
  if (!has_picture) {
    // Players reject a file without a picture: none is left behind, whatever ended the recording.
    if (output_) output_->remove();
    if (write_error == 0) write_error = AVERROR(ENODATA);
    whole = false;
  }
  read_duration(whole);
}

void CEncoder::read_duration(bool whole) {
  format_ctx.reset();
  output_.reset();

  duration = 0;
  // Only a whole regular file is read back: never a device or a pipe behind the path.
  if (whole && is_regular_file(path)) {
    AVFormatContext* opened = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // No memory of ours on the way: after a fault this runs while memory may still be out.
    char url[PATH_MAX + 8];
    const int length = std::snprintf(url, sizeof url, "file:%s", path.c_str());
    if (length > 0 && static_cast<size_t>(length) < sizeof url &&
        avformat_open_input(&opened, url, nullptr, &options) == 0) {
      InputContextPtr input(opened);
      // An FLV gives its duration in the metadata ahead of its first packet, not in its header:
      // reading that packet is enough. Probing the streams decoded pictures, seconds of them at
      // 7680x4320, while the caller waited for the stop.
      if (input->duration == AV_NOPTS_VALUE) {
        PacketPtr first(av_packet_alloc());
        if (first) av_read_frame(input.get(), first.get());
      }
      if (input->duration != AV_NOPTS_VALUE && input->duration > 0) duration = input->duration;
    }
    av_dict_free(&options);
  }
  if (duration == 0 && whole && !first_frame_) {
    // Not readable from the file: the stamps that were written tell it.
    const Rational& rate = video_params.frame_rate;
    duration = av_rescale_q(last_video_pts + 1, AVRational{rate.den, rate.num}, AVRational{1, 1000000});
  }
  debug_trace("PALVO::Encoder::the file time is %ld end\n", static_cast<long>(duration));
}

void CEncoder::reset() {
  release_output(false);
  flush_queue();
  qx::common::Singleton<CAudioMixer>::instance()->close();
  // Nothing of a recording's size stays between recordings: its pictures and its sound buffers
  // are made again at the next start.
  FramePtr pending;
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending = std::move(pending_frame);
  }
  frame_pool_.release();
  std::vector<uint8_t>().swap(taken_);
}

void CEncoder::flush_queue() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  debug_trace(
      "PALVO::Encoder::the video frame count is%d and v_count is %d and f_count is %d and vv_count is %d and "
      "ff_count is %d   lllllllllllllllllllll \n",
      static_cast<int>(queue.size()), frame_count, frames_taken_over_.load(), frames_queued.load(),
      frames_pushed.load());
  drop_queued_frames();
  std::vector<uint8_t>().swap(raw_audio);
}
