#include "platform/pulse/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/guarded_call.h"

namespace qx::platform {
namespace {

// libpulse's thread, in trace lines.
constexpr char kCallbackThread[] = "PulseCapture";

// About 20 ms per fragment: an idle null sink otherwise hands its monitor's first sound over
// with up to 2 s of latency.
constexpr int kFragmentMs = 20;

// The span over which the lowest bound of a stream's start is kept (see PulseCapture).
constexpr int64_t kClockWindowNs = 2000000000;

int64_t duration_ns(int64_t frames, int rate) {
  if (rate <= 0) return 0;
  return frames / rate * 1000000000 + frames % rate * 1000000000 / rate;
}

pa_sample_format_t sample_format_for_bits(int bits) { return bits == 32 ? PA_SAMPLE_S32LE : PA_SAMPLE_S16LE; }

// Integer width that carries a device's samples without loss: 32 bits for 24/32-bit and float
// devices, 16 otherwise.
int bits_for_device(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
      return 32;
    default:
      return 16;
  }
}

// Why a stream ended with its connection.
std::string server_went_away(pa_context* context) {
  return std::string("the sound server went away: ") + pa_strerror(pa_context_errno(context));
}

struct DeviceQuery {
  pa_threaded_mainloop* loop = nullptr;
  std::string default_sink;
  std::string default_source;
  std::string source_name;  // what to record from
  pa_sample_spec spec{};
  bool found = false;
};

}  // namespace

int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t time_after(int64_t time_ns, size_t bytes, const SampleFormat& format) {
  const int frame = format.frame_bytes();
  if (frame <= 0) return time_ns;
  return time_ns + duration_ns(static_cast<int64_t>(bytes / static_cast<size_t>(frame)), format.sample_rate);
}

PulseCapture::~PulseCapture() { close(); }

bool PulseCapture::failed() const {
  std::lock_guard<std::mutex> guard(queue_lock_);
  return failed_;
}

bool PulseCapture::server_unreachable() const {
  std::lock_guard<std::mutex> guard(queue_lock_);
  return server_unreachable_;
}

uint64_t PulseCapture::dropped_bytes() const {
  std::lock_guard<std::mutex> guard(queue_lock_);
  return dropped_;
}

std::string PulseCapture::error() const {
  std::lock_guard<std::mutex> guard(queue_lock_);
  return fault_[0] != '\0' ? std::string(fault_) : error_;
}

void PulseCapture::fail(const std::string& why) {
  // An open that fails says why in its own words, over what a callback saw of it meanwhile.
  std::lock_guard<std::mutex> guard(queue_lock_);
  error_ = why;
  fault_[0] = '\0';
}

void PulseCapture::mark_failed(const std::string& why) {
  // The first cause: what fails after it (the stream after its server) follows from it.
  if (!failed_) error_ = why;
  failed_ = true;
  queue_ready_.notify_all();
}

void PulseCapture::mark_failed_by_fault(const ExceptionText& what) noexcept {
  if (!failed_) std::snprintf(fault_, sizeof fault_, "a fault on the sound server's thread: %s", what.c_str());
  failed_ = true;
  queue_ready_.notify_all();
}

void PulseCapture::on_context_state(pa_context* c, void* self) {
  auto* me = static_cast<PulseCapture*>(self);
  pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    std::lock_guard<std::mutex> guard(me->queue_lock_);
    me->mark_failed(server_went_away(c));
    me->server_unreachable_ = true;
  }
  pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseCapture::on_stream_state(pa_stream* s, void* self) {
  auto* me = static_cast<PulseCapture*>(self);
  pa_stream_state_t state = pa_stream_get_state(s);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    pa_context* context = pa_stream_get_context(s);
    const int error = pa_context_errno(context);
    // The server ends a stream whose source goes: it may not move to another one.
    const std::string why = !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ? server_went_away(context)
                            : error == PA_ERR_KILLED ? "the device went away"
                                                     : std::string("the stream failed: ") + pa_strerror(error);
    std::lock_guard<std::mutex> guard(me->queue_lock_);
    me->mark_failed(why);
  }
  pa_threaded_mainloop_signal(me->loop_, 0);
}

// libpulse calls back on its thread and returns into its C code, which nothing may be thrown
// through: a fault is traced, the stream fails as when its source goes (the reader sees its end
// and the source is treated as lost), and whoever waits on the loop is woken.
template <typename Callback>
void PulseCapture::guard_callback(void* self, Callback&& callback) {
  ExceptionText what;
  if (run_traced(kCallbackThread, callback, &what)) return;
  auto* me = static_cast<PulseCapture*>(self);
  {
    std::lock_guard<std::mutex> guard(me->queue_lock_);
    me->mark_failed_by_fault(what);
  }
  pa_threaded_mainloop_signal(me->loop_, 0);
}

void PulseCapture::guarded_context_state(pa_context* c, void* self) {
  guard_callback(self, [&] { on_context_state(c, self); });
}

void PulseCapture::guarded_stream_state(pa_stream* s, void* self) {
  guard_callback(self, [&] { on_stream_state(s, self); });
}

void PulseCapture::guarded_read(pa_stream* s, size_t bytes, void* self) {
  guard_callback(self, [&] { on_read(s, bytes, self); });
}

void PulseCapture::restart_clock_locked() {
  frames_seen_ = 0;
  clock_known_ = false;
}

int64_t PulseCapture::next_frame_time_locked(int64_t now_ns, int64_t frames_waiting) {
  const int64_t bound = now_ns - duration_ns(frames_seen_ + frames_waiting, format_.sample_rate);
  if (!clock_known_) {
    clock_known_ = true;
    window_start_ns_ = now_ns;
    window_lowest_ = previous_window_lowest_ = bound;
  } else if (now_ns - window_start_ns_ >= kClockWindowNs) {
    previous_window_lowest_ = window_lowest_;
    window_lowest_ = bound;
    window_start_ns_ = now_ns;
  } else {
    window_lowest_ = std::min(window_lowest_, bound);
  }
  origin_ns_ = std::min(previous_window_lowest_, window_lowest_);
  return origin_ns_ + duration_ns(frames_seen_, format_.sample_rate);
}

void PulseCapture::on_read(pa_stream* s, size_t, void* self) {
  auto* me = static_cast<PulseCapture*>(self);
  const int64_t now = steady_now_ns();
  const int frame = me->format_.frame_bytes();
  if (frame <= 0) return;
  me->next_frame_time_locked(now, static_cast<int64_t>(pa_stream_readable_size(s) / static_cast<size_t>(frame)));
  const void* data = nullptr;
  size_t bytes = 0;
  while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
    const int64_t frames = static_cast<int64_t>(bytes / static_cast<size_t>(frame));
    // A hole (null data) is time the server recorded nothing for; it is not counted as sound,
    // but the frames after it keep their place in time.
    if (data != nullptr && frames > 0) {
      CapturedChunk chunk;
      chunk.time_ns = me->origin_ns_ + duration_ns(me->frames_seen_, me->format_.sample_rate);
      const auto* first = static_cast<const uint8_t*>(data);
      chunk.bytes.assign(first, first + frames * frame);
      std::lock_guard<std::mutex> guard(me->queue_lock_);
      if (me->queued_bytes_ + chunk.bytes.size() > kQueueLimit) {
        me->dropped_ += chunk.bytes.size();
      } else {
        me->queued_bytes_ += chunk.bytes.size();
        me->queue_.push_back(std::move(chunk));
      }
    }
    me->frames_seen_ += frames;
    pa_stream_drop(s);
  }
  me->queue_ready_.notify_all();
}

bool PulseCapture::open(SoundSource source, const SampleFormat& wanted, int connect_timeout_ms,
                        const std::string& device) {
  close();
  {
    std::lock_guard<std::mutex> guard(queue_lock_);
    error_.clear();
    fault_[0] = '\0';
    failed_ = false;
    server_unreachable_ = false;
    dropped_ = 0;
    queue_.clear();
    queued_bytes_ = 0;
  }
  restart_clock_locked();
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    fail("cannot create the sound main loop");
    return false;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "palvo");
  if (context_ == nullptr) {
    fail("cannot create a sound context");
    close();
    return false;
  }
  pa_context_set_state_callback(context_, &PulseCapture::guarded_context_state, this);
  if (pa_threaded_mainloop_start(loop_) < 0) {
    fail("cannot start the sound main loop");
    close();
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  bool ok = false;
  try {
    ok = connect_locked(connect_timeout_ms) && find_device_locked(source, wanted, device) && create_stream_locked();
  } catch (...) {
    // A throw (memory running out) leaves nothing locked or half open behind it: a loop left
    // locked would hold up every later close.
    pa_threaded_mainloop_unlock(loop_);
    close();
    throw;
  }
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) close();
  return ok;
}

bool PulseCapture::connect_locked(int timeout_ms) {
  auto unreachable = [this](const std::string& why) {
    fail(why);
    std::lock_guard<std::mutex> guard(queue_lock_);
    server_unreachable_ = true;
    return false;
  };
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return unreachable(std::string("no sound server: ") + pa_strerror(pa_context_errno(context_)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state))
      return unreachable(std::string("no sound server: ") + pa_strerror(pa_context_errno(context_)));
    if (std::chrono::steady_clock::now() >= deadline) return unreachable("the sound server did not answer in time");
    // The state callback signals on every change; poll so the deadline holds without one.
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pa_threaded_mainloop_lock(loop_);
  }
}

bool PulseCapture::wait_operation_locked(pa_operation* op) {
  if (op == nullptr) return false;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
         PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
    pa_threaded_mainloop_wait(loop_);
  const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return done;
}

bool PulseCapture::find_device_locked(SoundSource source, const SampleFormat& wanted, const std::string& device) {
  DeviceQuery query;
  query.loop = loop_;
  // The answers come on libpulse's thread too: a fault is traced and leaves the device unfound.
  auto on_server = [](pa_context*, const pa_server_info* info, void* data) {
    auto* q = static_cast<DeviceQuery*>(data);
    run_traced(kCallbackThread, [&] {
      if (info != nullptr) {
        q->default_sink = info->default_sink_name ? info->default_sink_name : "";
        q->default_source = info->default_source_name ? info->default_source_name : "";
      }
    });
    pa_threaded_mainloop_signal(q->loop, 0);
  };
  if (!wait_operation_locked(pa_context_get_server_info(context_, on_server, &query))) {
    fail("cannot ask the sound server for its defaults");
    return false;
  }

  if (source == SoundSource::SinkMonitor && device.empty()) {
    auto on_sink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
      auto* q = static_cast<DeviceQuery*>(data);
      run_traced(kCallbackThread, [&] {
        if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
          q->source_name = info->monitor_source_name;
          q->spec = info->sample_spec;
          q->found = true;
        }
      });
      pa_threaded_mainloop_signal(q->loop, 0);
    };
    wait_operation_locked(pa_context_get_sink_info_by_name(context_, query.default_sink.c_str(), on_sink, &query));
  } else {
    auto on_source = [](pa_context*, const pa_source_info* info, int eol, void* data) {
      auto* q = static_cast<DeviceQuery*>(data);
      run_traced(kCallbackThread, [&] {
        if (eol == 0 && info != nullptr) {
          q->source_name = info->name;
          q->spec = info->sample_spec;
          q->found = true;
        }
      });
      pa_threaded_mainloop_signal(q->loop, 0);
    };
    const std::string& name = device.empty() ? query.default_source : device;
    wait_operation_locked(pa_context_get_source_info_by_name(context_, name.c_str(), on_source, &query));
  }
  if (!query.found) {
    fail(!device.empty() ? "no source " + device
                         : source == SoundSource::SinkMonitor ? "no default output device" : "no default input device");
    return false;
  }
  device_ = query.source_name;
  format_.channels = wanted.channels > 0 ? wanted.channels : query.spec.channels;
  format_.sample_rate = wanted.sample_rate > 0 ? wanted.sample_rate : static_cast<int>(query.spec.rate);
  format_.bits = wanted.bits == 16 || wanted.bits == 32 ? wanted.bits : bits_for_device(query.spec.format);
  return true;
}

bool PulseCapture::create_stream_locked() {
  pa_sample_spec spec{};
  spec.format = sample_format_for_bits(format_.bits);
  spec.rate = static_cast<uint32_t>(format_.sample_rate);
  spec.channels = static_cast<uint8_t>(format_.channels);
  if (!pa_sample_spec_valid(&spec)) {
    fail("invalid sample format");
    return false;
  }
  pa_channel_map map;
  pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
  stream_ = pa_stream_new(context_, "palvo capture", &spec, &map);
  if (stream_ == nullptr) {
    fail(std::string("cannot create a record stream: ") + pa_strerror(pa_context_errno(context_)));
    return false;
  }
  pa_stream_set_state_callback(stream_, &PulseCapture::guarded_stream_state, this);
  pa_stream_set_read_callback(stream_, &PulseCapture::guarded_read, this);

  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
  // Never moved: when its source goes, the stream fails rather than record another one.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream_, device_.c_str(), &attr, flags) < 0) {
    fail(std::string("cannot record from ") + device_ + ": " + pa_strerror(pa_context_errno(context_)));
    return false;
  }
  for (;;) {
    pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) return true;
    if (!PA_STREAM_IS_GOOD(state)) {
      fail(std::string("cannot record from ") + device_ + ": " + pa_strerror(pa_context_errno(context_)));
      return false;
    }
    pa_threaded_mainloop_wait(loop_);
  }
}

bool PulseCapture::set_corked(bool corked) {
  if (loop_ == nullptr || stream_ == nullptr) return false;
  pa_threaded_mainloop_lock(loop_);
  auto on_done = [](pa_stream*, int, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  };
  bool ok = wait_operation_locked(pa_stream_cork(stream_, corked ? 1 : 0, on_done, loop_));
  if (!corked) restart_clock_locked();
  pa_threaded_mainloop_unlock(loop_);
  return ok;
}

void PulseCapture::flush() {
  if (loop_ != nullptr && stream_ != nullptr) {
    pa_threaded_mainloop_lock(loop_);
    auto on_done = [](pa_stream*, int, void* loop) {
      pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    };
    wait_operation_locked(pa_stream_flush(stream_, on_done, loop_));
    restart_clock_locked();
    pa_threaded_mainloop_unlock(loop_);
  }
  std::lock_guard<std::mutex> guard(queue_lock_);
  queue_.clear();
  queued_bytes_ = 0;
}

int PulseCapture::read(std::vector<CapturedChunk>& out, int timeout_ms) {
  out.clear();
  std::unique_lock<std::mutex> guard(queue_lock_);
  queue_ready_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [this] { return !queue_.empty() || failed_; });
  if (queue_.empty()) return failed_ ? -1 : 0;
  const size_t bytes = queued_bytes_;
  out.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  queued_bytes_ = 0;
  return static_cast<int>(bytes);
}

void PulseCapture::close() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  std::lock_guard<std::mutex> guard(queue_lock_);
  failed_ = true;
  queue_ready_.notify_all();
}

}  // namespace qx::platform
